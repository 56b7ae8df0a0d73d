// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Bitmap.h"

#include "core/Errors.h"
#include "core/Limits.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <limits>

namespace ekx {

// Guards picture sizes, owns pixel memory, and compares and copies pictures. Sized construction
// goes through reset, which has CheckPictureSize consult PictureSizeAllowed before allocating;
// copy construction skips that check and takes its size from the source. Rows are reached through
// scanLine, which checks no bounds, so callers keep coordinates in range. The pixel helpers,
// StretchCopy and CopyRect step three bytes per pixel, so they need 24-bit bitmaps.
bool PictureSizeAllowed(std::int64_t width, std::int64_t height, int bitsPerPixel)
{
    if (width < 0 || height < 0 || width > kMaxPicturePixels || height > kMaxPicturePixels)
        return false;
    const std::int64_t stride = ((width * bitsPerPixel + 31) / 32) * 4;
    return width * height <= kMaxPicturePixels && stride * height <= kMaxPictureBytes;
}

void CheckPictureSize(std::int64_t width, std::int64_t height, int bitsPerPixel, const std::string& file)
{
    if (!PictureSizeAllowed(width, height, bitsPerPixel))
        throw Error("Image trop grande : " + std::to_string(width) + " × " + std::to_string(height) + " pixels"
                    + (file.empty() ? std::string() : " dans « " + file + " »") + ". Ekranix traite des images d'au plus " + std::to_string(kMaxPicturePixels)
                    + " pixels (" + std::to_string(kMaxPictureBytes >> 20) + " Mio).");
}

int RowStride(int width, int bitsPerPixel)
{
    // The product is widened before multiplying so it cannot overflow int. At 24 bits, width 5
    // gives 120 bits, rounded up to 4 words, so 16 bytes for 15 of pixels.
    return static_cast<int>(((static_cast<long long>(width) * bitsPerPixel + 31) / 32) * 4);
}

Bitmap::Bitmap(int width, int height, PixelFormat format)
{
    reset(width, height, format);
}

Bitmap::Bitmap(const Bitmap& other)
    : width_(other.width_), height_(other.height_), stride_(other.stride_), format_(other.format_),
      size_(other.size_), palette_(other.palette_)
{
    // An empty source leaves data_ null; malloc(0) may return null, which would be mistaken for a
    // failed allocation.
    if (size_ > 0) {
        data_.reset(static_cast<std::uint8_t*>(std::malloc(size_)));
        if (!data_)
            throw std::bad_alloc();
        std::memcpy(data_.get(), other.data_.get(), size_);
    }
}

Bitmap::Bitmap(Bitmap&& other) noexcept
    : width_(std::exchange(other.width_, 0)), height_(std::exchange(other.height_, 0)),
      stride_(std::exchange(other.stride_, 0)), format_(other.format_), data_(std::move(other.data_)),
      size_(std::exchange(other.size_, 0)), palette_(std::move(other.palette_))
{
    other.palette_.clear();
}

Bitmap& Bitmap::operator=(Bitmap&& other) noexcept
{
    // Without this test a self-move would end by clearing its own palette.
    if (this != &other) {
        width_ = std::exchange(other.width_, 0);
        height_ = std::exchange(other.height_, 0);
        stride_ = std::exchange(other.stride_, 0);
        format_ = other.format_;
        data_ = std::move(other.data_);
        size_ = std::exchange(other.size_, 0);
        palette_ = std::move(other.palette_);
        other.palette_.clear();
    }
    return *this;
}

Bitmap& Bitmap::operator=(const Bitmap& other)
{
    if (this != &other) {
        // The copy is the step that can throw, so on failure the old picture is still intact.
        Bitmap copy(other);
        *this = std::move(copy);
    }
    return *this;
}

void Bitmap::reset(int width, int height, PixelFormat format)
{
    // Negative sides become 0 and give an empty bitmap instead of an exception.
    width = std::max(width, 0);
    height = std::max(height, 0);
    const int bpp = format == PixelFormat::pf24bit ? 24 : 8;
    CheckPictureSize(width, height, bpp);
    const long long stride = ((static_cast<long long>(width) * bpp + 31) / 32) * 4;
    const std::size_t size = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    // Held in a local until the throwing steps are over, so a failed reset keeps the old picture;
    // both buffers exist together for a moment.
    std::unique_ptr<std::uint8_t[], Free> data(size > 0 ? static_cast<std::uint8_t*>(std::calloc(size, 1)) : nullptr);
    if (size > 0 && !data)
        throw std::bad_alloc();
    width_ = width;
    height_ = height;
    format_ = format;
    stride_ = static_cast<int>(stride);
    data_ = std::move(data);
    size_ = size;
    palette_.clear();
}

std::uint32_t Bitmap::pixel(int x, int y) const
{
    // Bytes 0x10, 0x20, 0x30 in memory are blue, green, red and come back as 0x00102030.
    const std::uint8_t* p = scanLine(y) + 3 * x;
    return RGB(p[2], p[1], p[0]);
}

void Bitmap::setPixel(int x, int y, std::uint32_t color)
{
    std::uint8_t* p = scanLine(y) + 3 * x;
    p[0] = GetBValue(color);
    p[1] = GetGValue(color);
    p[2] = GetRValue(color);
}

void Bitmap::fill(std::uint32_t color)
{
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x)
            setPixel(x, y, color);
}

bool Bitmap::operator==(const Bitmap& other) const
{
    if (width_ != other.width_ || height_ != other.height_ || format_ != other.format_ || palette_ != other.palette_)
        return false;
    // Padding bytes are left out, since they may differ between equal pictures.
    const int rowBytes = (width_ * bitsPerPixel() + 7) / 8;
    for (int y = 0; y < height_; ++y)
        if (std::memcmp(scanLine(y), other.scanLine(y), rowBytes) != 0)
            return false;
    return true;
}

void StretchCopy(const Bitmap& src, Bitmap& dst)
{
    // Also keeps the divisions below from dividing by zero.
    if (src.empty() || dst.empty())
        return;
    if (src.width() == dst.width() && src.height() == dst.height()) {
        for (int y = 0; y < dst.height(); ++y)
            std::memcpy(dst.scanLine(y), src.scanLine(y), static_cast<std::size_t>(3) * dst.width());
        return;
    }
    // Source columns are the same for every row, so they are worked out once. Stretching 4 columns
    // to 6 gives 0, 0, 1, 2, 2, 3, which stays below the source width.
    std::vector<int> sx(dst.width());
    for (int x = 0; x < dst.width(); ++x)
        sx[x] = static_cast<int>(static_cast<long long>(x) * src.width() / dst.width());
    for (int y = 0; y < dst.height(); ++y) {
        const int syy = static_cast<int>(static_cast<long long>(y) * src.height() / dst.height());
        const std::uint8_t* s = src.scanLine(syy);
        std::uint8_t* d = dst.scanLine(y);
        for (int x = 0; x < dst.width(); ++x)
            std::memcpy(d + 3 * x, s + 3 * sx[x], 3);
    }
}

void CopyRect(const Bitmap& src, Bitmap& dst, int dx, int dy)
{
    // The overlap is kept in dst coordinates; subtracting dx and dy gives the source position. A
    // 10-wide src at dx -3 on a 5-wide dst fills columns 0 to 4 from source columns 3 to 7.
    const int x0 = std::max(0, dx), y0 = std::max(0, dy);
    const int x1 = std::min(dst.width(), dx + src.width());
    const int y1 = std::min(dst.height(), dy + src.height());
    if (x0 >= x1 || y0 >= y1)
        return;
    for (int y = y0; y < y1; ++y)
        std::memcpy(dst.scanLine(y) + 3 * x0, src.scanLine(y - dy) + 3 * (x0 - dx),
                    static_cast<std::size_t>(3) * (x1 - x0));
}

} // namespace ekx
