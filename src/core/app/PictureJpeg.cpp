// SPDX-License-Identifier: GPL-3.0-or-later
// JPEG files a user opens, through libjpeg-turbo: a file that ends early or
// whose coded data is damaged is refused (libjpeg would fill the rest with
// grey or garbage), the number of scans is
// bounded (a progressive file can hold thousands of empty ones, each a pass
// over the whole picture), and the Exif orientation is applied.
#include "core/app/PictureDecoders.h"

#include "core/PictureFault.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include <jpeglib.h>
#include <jerror.h>

namespace ekx {

namespace {

enum class Stop { None, Error, Truncated, TooManyScans, NoMemory };

// Bytes an encoder may leave before a marker without harm; more means
// entropy data the decoder could not use.
constexpr int kJpegPaddingBytes = 16;

// libjpeg's failures jump back into the two functions below that call it;
// they hold no C++ objects with destructors.
struct Job {
    jpeg_decompress_struct cinfo;
    jpeg_error_mgr err;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    Stop stop = Stop::None;
    int code = 0;
    int orientation = 1;
    bool created = false;
    bool rowsDone = false;

    ~Job()
    {
        if (created)
            jpeg_destroy_decompress(&cinfo);
    }
};

Job* JobOf(j_common_ptr cinfo) { return static_cast<Job*>(cinfo->client_data); }

[[noreturn]] void Leave(j_common_ptr cinfo, Stop why)
{
    Job* job = JobOf(cinfo);
    job->stop = why;
    std::longjmp(job->jump, 1);
}

void OnError(j_common_ptr cinfo)
{
    JobOf(cinfo)->code = cinfo->err->msg_code;
    Leave(cinfo, cinfo->err->msg_code == JERR_OUT_OF_MEMORY ? Stop::NoMemory : Stop::Error);
}

// libjpeg goes on after damage with made-up grey or garbage, and only says
// so in a warning: those that mean entropy data lost or corrupt refuse the
// file. The others (an unknown JFIF version, a bad ICC profile, a few bytes
// of padding before a marker) leave the picture whole and are not for the
// user. Once every row is out, the end of the file has nothing more to give.
void OnMessage(j_common_ptr cinfo, int level)
{
    if (level >= 0)
        return;
    Job* job = JobOf(cinfo);
    switch (cinfo->err->msg_code) {
    case JWRN_JPEG_EOF:
        if (!job->rowsDone)
            Leave(cinfo, Stop::Truncated);
        break;
    case JWRN_HIT_MARKER:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
        Leave(cinfo, Stop::Truncated);
    case JWRN_EXTRANEOUS_DATA:
        if (cinfo->err->msg_parm.i[0] > kJpegPaddingBytes)
            Leave(cinfo, Stop::Truncated);
        break;
    default:
        break;
    }
}

void OnProgress(j_common_ptr cinfo)
{
    if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxJpegScans)
        Leave(cinfo, Stop::TooManyScans);
}

bool ReadHeader(Job& job, const std::uint8_t* data, std::size_t size)
{
    if (setjmp(job.jump))
        return false;
    job.cinfo.err = jpeg_std_error(&job.err);
    job.cinfo.client_data = &job;
    job.err.error_exit = OnError;
    job.err.emit_message = OnMessage;
    job.err.output_message = [](j_common_ptr) {};
    jpeg_create_decompress(&job.cinfo);
    job.created = true; // the creation kept client_data
    job.progress.progress_monitor = OnProgress;
    job.cinfo.progress = &job.progress;
    jpeg_mem_src(&job.cinfo, data, static_cast<unsigned long>(size));
    jpeg_save_markers(&job.cinfo, JPEG_APP0 + 1, 0xFFFF);
    jpeg_read_header(&job.cinfo, TRUE);
    for (jpeg_saved_marker_ptr m = job.cinfo.marker_list; m; m = m->next)
        if (m->marker == JPEG_APP0 + 1 && m->data_length >= 6 && std::memcmp(m->data, "Exif\0\0", 6) == 0) {
            job.orientation = ExifOrientation(m->data, m->data_length);
            break;
        }
    switch (job.cinfo.jpeg_color_space) {
    case JCS_GRAYSCALE:
    case JCS_YCbCr:
    case JCS_RGB:
        job.cinfo.out_color_space = JCS_EXT_BGR; // the picture's own byte order
        break;
    case JCS_CMYK:
    case JCS_YCCK:
        job.cinfo.out_color_space = JCS_CMYK;
        break;
    default:
        job.code = JERR_CONVERSION_NOTIMPL;
        job.stop = Stop::Error;
        return false;
    }
    jpeg_calc_output_dimensions(&job.cinfo);
    return true;
}

bool ReadPixels(Job& job, Bitmap& out)
{
    if (setjmp(job.jump))
        return false;
    // A progressive file is read whole here, scan after scan.
    jpeg_start_decompress(&job.cinfo);
    const bool cmyk = job.cinfo.out_color_space == JCS_CMYK;
    JSAMPARRAY cmykRow = cmyk ? (*job.cinfo.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&job.cinfo), JPOOL_IMAGE,
                                                                job.cinfo.output_width * 4, 1)
                              : nullptr;
    while (job.cinfo.output_scanline < job.cinfo.output_height) {
        const int y = static_cast<int>(job.cinfo.output_scanline);
        JSAMPROW row = cmyk ? cmykRow[0] : out.scanLine(y);
        if (jpeg_read_scanlines(&job.cinfo, &row, 1) != 1) {
            job.stop = Stop::Truncated; // a memory source never suspends: no more data
            return false;
        }
        if (cmyk) {
            // Stored inverted, as Adobe's programs write it.
            std::uint8_t* dst = out.scanLine(y);
            for (JDIMENSION x = 0; x < job.cinfo.output_width; ++x, dst += 3) {
                const JSAMPLE* in = cmykRow[0] + 4 * x;
                const unsigned k = in[3];
                dst[0] = JSAMPLE(k * in[2] / 255);
                dst[1] = JSAMPLE(k * in[1] / 255);
                dst[2] = JSAMPLE(k * in[0] / 255);
            }
        }
    }
    // The rest of a sequential file is read up to its end: data damaged in
    // the last rows shows only there, as bytes the decoder could not use.
    job.rowsDone = true;
    jpeg_finish_decompress(&job.cinfo);
    return true;
}

const char* Cause(int code)
{
    switch (code) {
    case JERR_NO_SOI:
        return "début d'image absent";
    case JERR_NO_IMAGE:
        return "aucune image dans le fichier";
    case JERR_IMAGE_TOO_BIG:
    case JERR_WIDTH_OVERFLOW:
    case JERR_EMPTY_IMAGE:
        return "dimensions invalides";
    case JERR_SOF_UNSUPPORTED:
    case JERR_ARITH_NOTIMPL:
    case JERR_BAD_PRECISION:
    case JERR_CONVERSION_NOTIMPL:
    case JERR_NOT_COMPILED:
    case JERR_NOTIMPL:
        return "variante de JPEG non prise en charge";
    default:
        return "données invalides";
    }
}

[[noreturn]] void Fail(const Job& job)
{
    switch (job.stop) {
    case Stop::Truncated:
        throw PictureFault(PictureFault::Truncated, "données tronquées ou endommagées");
    case Stop::TooManyScans:
        throw PictureFault(PictureFault::Refused, "image JPEG progressive en plus de " + std::to_string(kMaxJpegScans)
                                                      + " passes, au-delà de ce que le programme traite.");
    case Stop::NoMemory:
        throw std::bad_alloc();
    default:
        throw PictureFault(PictureFault::Unreadable, Cause(job.code));
    }
}

std::uint32_t Get(const std::uint8_t* p, int bytes, bool bigEndian)
{
    std::uint32_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v |= std::uint32_t(p[bigEndian ? i : bytes - 1 - i]) << (8 * (bytes - 1 - i));
    return v;
}

} // namespace

int ExifOrientation(const std::uint8_t* exif, std::size_t size)
{
    // "Exif\0\0", then a TIFF header (byte order, 42, offset of the first
    // directory) and that directory's 12-byte entries.
    if (size < 6 + 8)
        return 1;
    const std::uint8_t* tiff = exif + 6;
    const std::size_t length = size - 6;
    const bool big = tiff[0] == 'M' && tiff[1] == 'M';
    if (!big && !(tiff[0] == 'I' && tiff[1] == 'I'))
        return 1;
    if (Get(tiff + 2, 2, big) != 42)
        return 1;
    const std::uint32_t ifd = Get(tiff + 4, 4, big);
    if (ifd > length || length - ifd < 2)
        return 1;
    const std::uint32_t count = Get(tiff + ifd, 2, big);
    for (std::uint32_t i = 0; i < count && (length - ifd - 2) / 12 > i; ++i) {
        const std::uint8_t* entry = tiff + ifd + 2 + 12 * i;
        if (Get(entry, 2, big) != 0x0112)
            continue;
        if (Get(entry + 2, 2, big) != 3 || Get(entry + 4, 4, big) != 1) // one SHORT
            return 1;
        const std::uint32_t value = Get(entry + 8, 2, big);
        return value >= 1 && value <= 8 ? int(value) : 1;
    }
    return 1;
}

Bitmap Oriented(const Bitmap& stored, int orientation)
{
    const int w = stored.width(), h = stored.height();
    const bool swap = orientation >= 5;
    Bitmap out(swap ? h : w, swap ? w : h);
    for (int y = 0; y < out.height(); ++y) {
        std::uint8_t* dst = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x, dst += 3) {
            int sx = x, sy = y;
            switch (orientation) {
            case 2: sx = w - 1 - x; break;                     // mirrored
            case 3: sx = w - 1 - x; sy = h - 1 - y; break;     // upside down
            case 4: sy = h - 1 - y; break;                     // mirrored upside down
            case 5: sx = y; sy = x; break;                     // transposed
            case 6: sx = y; sy = h - 1 - x; break;             // to turn a quarter clockwise
            case 7: sx = w - 1 - y; sy = h - 1 - x; break;     // transverse
            case 8: sx = w - 1 - y; sy = x; break;             // to turn a quarter anticlockwise
            default: break;
            }
            std::memcpy(dst, stored.scanLine(sy) + 3 * sx, 3);
        }
    }
    return out;
}

Bitmap ReadJpegPicture(const std::uint8_t* data, std::size_t size, const SizeCheck& checkSize, std::uint8_t fill)
{
    Job job;
    if (!ReadHeader(job, data, size))
        Fail(job);
    checkSize(job.cinfo.output_width, job.cinfo.output_height);
    Bitmap stored(static_cast<int>(job.cinfo.output_width), static_cast<int>(job.cinfo.output_height));
    if (fill)
        for (int y = 0; y < stored.height(); ++y)
            std::memset(stored.scanLine(y), fill, std::size_t(stored.width()) * 3);
    if (!ReadPixels(job, stored))
        Fail(job);
    return job.orientation == 1 ? std::move(stored) : Oriented(stored, job.orientation);
}

} // namespace ekx
