// SPDX-License-Identifier: GPL-3.0-or-later
// PNG files a user opens, through libpng: any depth and colour type,
// interlaced or not, transparency laid on white (or dropped). A file whose image data
// ends early or is damaged is refused; libpng says nothing on stderr.
#include "core/app/PictureDecoders.h"

#include "core/PictureFault.h"

#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>

#include <png.h>

namespace ekx {

namespace {

constexpr png_alloc_size_t kMaxPngChunkBytes = 8u << 20;

enum class Stop { None, Error, Truncated, NoMemory };

// libpng's failures jump back into the two functions below that call it;
// they hold no C++ objects with destructors.
struct Job {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0, at = 0;
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::jmp_buf jump;
    Stop stop = Stop::None;
    bool crc = false;

    ~Job() { png_destroy_read_struct(&png, info ? &info : nullptr, nullptr); }
};

void OnError(png_structp png, png_const_charp message)
{
    auto* job = static_cast<Job*>(png_get_error_ptr(png));
    if (job->stop == Stop::None)
        job->stop = Stop::Error;
    if (message && std::strstr(message, "ut of memory"))
        job->stop = Stop::NoMemory;
    job->crc = message && std::strstr(message, "CRC") != nullptr;
    std::longjmp(job->jump, 1);
}

void OnWarning(png_structp, png_const_charp) {}

void Read(png_structp png, png_bytep out, std::size_t n)
{
    auto* job = static_cast<Job*>(png_get_io_ptr(png));
    if (job->size - job->at < n) {
        job->stop = Stop::Truncated;
        png_error(png, "end of file");
    }
    std::memcpy(out, job->data + job->at, n);
    job->at += n;
}

bool ReadHeader(Job& job)
{
    if (setjmp(job.jump))
        return false;
    png_set_read_fn(job.png, &job, Read);
    png_read_info(job.png, job.info);
    return true;
}

// Rows straight into the picture, or through `rgba` when there is
// transparency: one row, or the whole image when it is interlaced.
bool ReadPixels(Job& job, Bitmap& out, std::uint8_t* rgba, bool alpha, bool interlaced, bool dropAlpha)
{
    if (setjmp(job.jump))
        return false;
    png_structp png = job.png;
    // Every kind of pixel becomes 8-bit blue, green, red (and alpha).
    png_set_expand(png);
    png_set_scale_16(png);
    png_set_gray_to_rgb(png);
    png_set_bgr(png);
    if (dropAlpha)
        png_set_strip_alpha(png);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, job.info);
    const std::size_t width = std::size_t(out.width());
    if (png_get_rowbytes(png, job.info) != width * (alpha ? 4 : 3)) {
        job.stop = Stop::Error;
        return false;
    }
    for (int pass = 0; pass < passes; ++pass)
        for (int y = 0; y < out.height(); ++y) {
            std::uint8_t* row = !alpha ? out.scanLine(y) : rgba + (interlaced ? std::size_t(y) * width * 4 : 0);
            png_read_row(png, row, nullptr);
            if (alpha && pass == passes - 1) { // laid on white
                std::uint8_t* dst = out.scanLine(y);
                for (std::size_t x = 0; x < width; ++x, dst += 3, row += 4) {
                    const unsigned a = row[3];
                    for (int k = 0; k < 3; ++k)
                        dst[k] = std::uint8_t((row[k] * a + 255 * (255 - a) + 127) / 255);
                }
            }
        }
    // What follows the image data (text, the end chunk) is not needed.
    return true;
}

[[noreturn]] void Fail(const Job& job, bool pixels)
{
    if (job.stop == Stop::NoMemory)
        throw std::bad_alloc();
    if (job.stop == Stop::Truncated || job.crc || pixels)
        throw PictureFault(PictureFault::Truncated, "données tronquées ou endommagées");
    throw PictureFault(PictureFault::Unreadable, "en-tête invalide");
}

} // namespace

Bitmap ReadPngPicture(const std::uint8_t* data, std::size_t size, const SizeCheck& checkSize, std::uint8_t fill,
                      PngAlpha transparency)
{
    Job job;
    job.data = data;
    job.size = size;
    job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, OnError, OnWarning);
    if (!job.png || !(job.info = png_create_info_struct(job.png)))
        throw std::bad_alloc();
    // libpng's own bound on the size is higher than ours: ours is checked below.
    png_set_user_limits(job.png, 0x7fffffff, 0x7fffffff);
    // A chunk's length is the file's word: a 44-byte file announcing a 2 GiB
    // text or calibration chunk had libpng allocate and clear it. Only the
    // header, palette, transparency and image data are read here: every other
    // chunk is skipped as it comes, whatever it announces, and what libpng
    // may still keep is bounded.
    png_set_keep_unknown_chunks(job.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_chunk_malloc_max(job.png, kMaxPngChunkBytes);
    png_set_chunk_cache_max(job.png, 256);
    if (!ReadHeader(job))
        Fail(job, false);
    const std::int64_t width = png_get_image_width(job.png, job.info), height = png_get_image_height(job.png, job.info);
    checkSize(width, height);
    Bitmap out(static_cast<int>(width), static_cast<int>(height));
    if (fill)
        for (int y = 0; y < out.height(); ++y)
            std::memset(out.scanLine(y), fill, std::size_t(out.width()) * 3);
    const png_byte colourType = png_get_color_type(job.png, job.info);
    const bool dropAlpha = transparency == PngAlpha::Dropped;
    const bool alpha = !dropAlpha
        && ((colourType & PNG_COLOR_MASK_ALPHA) || png_get_valid(job.png, job.info, PNG_INFO_tRNS));
    const bool interlaced = png_get_interlace_type(job.png, job.info) != PNG_INTERLACE_NONE;
    // Not cleared: every byte is written by the passes before it is read, and
    // a short file announcing a large picture touches only what it holds.
    const auto rgba = std::make_unique_for_overwrite<std::uint8_t[]>(
        alpha ? std::size_t(out.width()) * 4 * (interlaced ? std::size_t(out.height()) : 1) : 0);
    if (!ReadPixels(job, out, rgba.get(), alpha, interlaced, dropAlpha))
        Fail(job, true);
    return out;
}

} // namespace ekx
