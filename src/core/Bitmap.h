// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A picture in memory: 24-bit BGR rows or 8-bit indices with a colour table.
// Rows are padded to 4 bytes (as device-independent bitmaps are), so the
// same rows can be wrapped by a painter or written to a BMP file directly.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

namespace ekx {

enum class PixelFormat { pf24bit, pf8bit };

struct PaletteEntry {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const PaletteEntry&) const = default;
};

class Bitmap {
public:
    Bitmap() = default;
    Bitmap(int width, int height, PixelFormat format = PixelFormat::pf24bit);
    Bitmap(const Bitmap& other);
    Bitmap& operator=(const Bitmap& other);
    // A moved-from bitmap is empty.
    Bitmap(Bitmap&& other) noexcept;
    Bitmap& operator=(Bitmap&& other) noexcept;

    int width() const { return width_; }
    int height() const { return height_; }
    PixelFormat format() const { return format_; }
    int bitsPerPixel() const { return format_ == PixelFormat::pf24bit ? 24 : 8; }
    bool empty() const { return width_ <= 0 || height_ <= 0; }
    // Bytes from one row start to the next (multiple of 4).
    int stride() const { return stride_; }

    std::uint8_t* scanLine(int y) { return data_.get() + static_cast<std::size_t>(y) * stride_; }
    const std::uint8_t* scanLine(int y) const { return data_.get() + static_cast<std::size_t>(y) * stride_; }
    std::uint8_t* bits() { return data_.get(); }
    const std::uint8_t* bits() const { return data_.get(); }
    std::size_t byteCount() const { return size_; }

    // Colour table of an 8-bit bitmap (empty for 24-bit ones).
    std::vector<PaletteEntry>& palette() { return palette_; }
    const std::vector<PaletteEntry>& palette() const { return palette_; }

    // New size and format; the content becomes black (all zero bytes).
    void reset(int width, int height, PixelFormat format = PixelFormat::pf24bit);

    // Pixel helpers for 24-bit bitmaps, colour as 0x00BBGGRR.
    std::uint32_t pixel(int x, int y) const;
    void setPixel(int x, int y, std::uint32_t color);
    void fill(std::uint32_t color);

    bool operator==(const Bitmap& other) const;

private:
    int width_ = 0;
    int height_ = 0;
    int stride_ = 0;
    PixelFormat format_ = PixelFormat::pf24bit;
    // calloc'ed: a large picture gets its zero pages from the system without
    // a pass of ours over them (a screen grab overwrites them all anyway).
    struct Free {
        void operator()(std::uint8_t* p) const { std::free(p); }
    };
    std::unique_ptr<std::uint8_t[], Free> data_;
    std::size_t size_ = 0;
    std::vector<PaletteEntry> palette_;
};

// Row length in bytes of a bitmap row, padded to 32 bits.
int RowStride(int width, int bitsPerPixel);

// Colour in the 0x00BBGGRR layout.
constexpr std::uint32_t RGB(std::uint8_t r, std::uint8_t g, std::uint8_t b)
{
    return std::uint32_t(r) | (std::uint32_t(g) << 8) | (std::uint32_t(b) << 16);
}
constexpr std::uint8_t GetRValue(std::uint32_t c) { return std::uint8_t(c & 0xFF); }
constexpr std::uint8_t GetGValue(std::uint32_t c) { return std::uint8_t((c >> 8) & 0xFF); }
constexpr std::uint8_t GetBValue(std::uint32_t c) { return std::uint8_t((c >> 16) & 0xFF); }

// Nearest-neighbour stretch of the whole of src over the whole of dst,
// as a plain stretching block copy does (both 24-bit).
void StretchCopy(const Bitmap& src, Bitmap& dst);

// Copies src into dst at (dx, dy), clipped to dst (both 24-bit).
void CopyRect(const Bitmap& src, Bitmap& dst, int dx, int dy);

} // namespace ekx
