// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/output/JpegWriter.h"

#include "core/Errors.h"
#include "core/FileIO.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <jpeglib.h>
#include <jerror.h>

namespace ekx {

namespace {

// libjpeg's own error handler ends the process. Ours jumps back to the one
// function below that holds no C++ objects with destructors, which then
// reports the failure as an Error.
struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

void OnError(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    std::longjmp(err->jump, 1);
}

void OnMessage(j_common_ptr) {} // warnings are of no use to the user

// Memory destination growing a vector. jpeg_mem_dest would do the same, but
// after a failure it leaves the caller a pointer to a buffer it may already
// have freed; here the bytes stay owned by the vector whatever happens.
struct VectorDestination {
    jpeg_destination_mgr pub;
    std::vector<std::uint8_t>* bytes;
    std::size_t used;
};

constexpr std::size_t kChunk = 64 * 1024;

bool Grow(VectorDestination* dest)
{
    try {
        dest->bytes->resize(dest->used + kChunk);
    } catch (const std::bad_alloc&) {
        return false;
    }
    dest->pub.next_output_byte = dest->bytes->data() + dest->used;
    dest->pub.free_in_buffer = kChunk;
    return true;
}

void InitDestination(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
    dest->used = 0;
    if (!Grow(dest))
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
    dest->used = dest->bytes->size(); // the whole chunk was filled
    if (!Grow(dest))
        ERREXIT1(cinfo, JERR_OUT_OF_MEMORY, 0);
    return TRUE;
}

void TermDestination(j_compress_ptr cinfo)
{
    auto* dest = reinterpret_cast<VectorDestination*>(cinfo->dest);
    dest->bytes->resize(dest->bytes->size() - dest->pub.free_in_buffer);
}

// Plain C-style work between setjmp and the possible longjmp: nothing here
// may need a destructor. Returns false with err->message set on failure.
bool Compress(jpeg_compress_struct* cinfo, ErrorManager* err, VectorDestination* dest, const Bitmap& picture,
              int quality, std::uint8_t* row)
{
    if (setjmp(err->jump)) {
        jpeg_destroy_compress(cinfo);
        return false;
    }
    jpeg_create_compress(cinfo);
    cinfo->dest = &dest->pub;
    cinfo->image_width = static_cast<JDIMENSION>(picture.width());
    cinfo->image_height = static_cast<JDIMENSION>(picture.height());
    cinfo->input_components = 3;
    const bool indexed = picture.format() == PixelFormat::pf8bit;
    // True-colour rows go in as they are (libjpeg-turbo reads B, G, R and
    // codes exactly what it would from R, G, B): no conversion pass.
    cinfo->in_color_space = indexed ? JCS_RGB : JCS_EXT_BGR;
    jpeg_set_defaults(cinfo);
    jpeg_set_quality(cinfo, quality, TRUE);
    jpeg_start_compress(cinfo, TRUE);

    const PaletteEntry* pal = picture.palette().data();
    const std::size_t palSize = picture.palette().size();
    const int width = picture.width();
    while (cinfo->next_scanline < cinfo->image_height) {
        const std::uint8_t* src = picture.scanLine(static_cast<int>(cinfo->next_scanline));
        if (!indexed) {
            JSAMPROW rows[1] = {const_cast<std::uint8_t*>(src)};
            jpeg_write_scanlines(cinfo, rows, 1);
            continue;
        }
        for (int x = 0; x < width; ++x) {
            // Indices past the colour table are black, as in a BMP.
            const PaletteEntry e = src[x] < palSize ? pal[src[x]] : PaletteEntry {};
            std::uint8_t* p = row + 3 * x;
            p[0] = e.r;
            p[1] = e.g;
            p[2] = e.b;
        }
        JSAMPROW rows[1] = {row};
        jpeg_write_scanlines(cinfo, rows, 1);
    }
    jpeg_finish_compress(cinfo);
    jpeg_destroy_compress(cinfo);
    return true;
}

} // namespace

std::vector<std::uint8_t> EncodeJpeg(const Bitmap& picture, int quality)
{
    quality = std::clamp(quality, 1, 100);
    std::vector<std::uint8_t> bytes;
    // Room for a detailed picture at a high quality from the start: the file
    // then grows without being moved, and pages it never reaches cost nothing.
    bytes.reserve(std::size_t(std::max(picture.width(), 0)) * std::size_t(std::max(picture.height(), 0)) * 3 / 2
                  + kChunk);
    std::vector<std::uint8_t> row(3 * static_cast<std::size_t>(std::max(picture.width(), 1)));

    jpeg_compress_struct cinfo;
    std::memset(&cinfo, 0, sizeof cinfo);
    ErrorManager err;
    std::memset(&err, 0, sizeof err);
    cinfo.err = jpeg_std_error(&err.pub);
    err.pub.error_exit = OnError;
    err.pub.output_message = OnMessage;

    VectorDestination dest;
    std::memset(&dest, 0, sizeof dest);
    dest.pub.init_destination = InitDestination;
    dest.pub.empty_output_buffer = EmptyOutputBuffer;
    dest.pub.term_destination = TermDestination;
    dest.bytes = &bytes;

    if (!Compress(&cinfo, &err, &dest, picture, quality, row.data()))
        throw Error(std::string("Impossible d'encoder l'image en JPEG : ") + err.message + ".");
    return bytes;
}

void WriteJpegFile(const Bitmap& picture, int quality, const std::string& path)
{
    WriteFileAtomic(path, EncodeJpeg(picture, quality));
}

} // namespace ekx
