// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/kwin/KWinPicture.h"

#include "core/Errors.h"
#include "core/Geometry.h"
#include "core/Limits.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include <poll.h>
#include <unistd.h>

namespace ekx {

namespace {

// QImage::Format values KWin hands out (its GL and software renderers).
enum QtFormat : std::int64_t {
    RGB32 = 4,
    ARGB32 = 5,
    ARGB32Premultiplied = 6,
    RGB888 = 13,
    RGBX8888 = 16,
    RGBA8888 = 17,
    RGBA8888Premultiplied = 18,
    BGR888 = 29,
};

// Every refusal of what KWin sent goes through here, so all of them share one wording; being
// noreturn, it lets the checks below fall through only with good values.
[[noreturn]] void Bad(const std::string& why)
{
    throw Error("KWin a rendu une image illisible : " + why + ".");
}

} // namespace

// The 0 for an unknown format is the signal KWinPictureBytes turns into an error, so a format
// added here also needs its case in DecodeKWinPicture, whose default branch copies rows as BGR888.
int KWinPixelBytes(std::int64_t format)
{
    switch (format) {
    case RGB32:
    case ARGB32:
    case ARGB32Premultiplied:
    case RGBX8888:
    case RGBA8888:
    case RGBA8888Premultiplied:
        return 4;
    case RGB888:
    case BGR888:
        return 3;
    default:
        return 0;
    }
}

// The checks build on each other: the format gives the bytes per pixel, the size check bounds
// width and height, and only then are they multiplied. For a 101-pixel RGB888 row, 101 × 3 = 303,
// so strides from 303 to 367 pass.
std::size_t KWinPictureBytes(const KWinPictureInfo& info)
{
    const int bytes = KWinPixelBytes(info.format);
    if (bytes == 0)
        Bad("format de pixels inconnu (" + std::to_string(info.format) + ")");
    if (info.width <= 0 || info.height <= 0)
        Bad("taille " + std::to_string(info.width) + " × " + std::to_string(info.height));
    CheckPictureSize(info.width, info.height, 8 * bytes);
    // Rows hold the pixels and at most a little padding; the whole within
    // the limit, so that the product cannot wrap either.
    if (info.stride < info.width * bytes || info.stride > info.width * bytes + 64)
        Bad("pas de ligne " + std::to_string(info.stride) + " pour " + std::to_string(info.width) + " pixels");
    if (info.stride * info.height > kMaxPictureBytes)
        Bad("image de plus de " + std::to_string(kMaxPictureBytes) + " octets");
    // Padding counts in every row, the last one included, so a body that leaves it out after the
    // last row has the wrong size.
    return std::size_t(info.stride) * std::size_t(info.height);
}

namespace {

// Where alpha lies in a pixel of the format; -1 without alpha.
int AlphaByte(std::int64_t format)
{
    // ARGB32 lies in memory as B G R A and RGBA8888 as R G B A, so alpha is the fourth byte in
    // both. The fourth byte of RGB32 and RGBX8888 is not alpha and must not be tested as such.
    switch (format) {
    case ARGB32:
    case ARGB32Premultiplied:
    case RGBA8888:
    case RGBA8888Premultiplied:
        return 3;
    default:
        return -1;
    }
}

// The rectangle of the fully opaque pixels; all of the picture when there
// is no alpha or no such pixel.
Rect OpaqueArea(const std::uint8_t* data, const KWinPictureInfo& info)
{
    const int w = int(info.width), h = int(info.height);
    const int alpha = AlphaByte(info.format);
    if (alpha < 0)
        return {0, 0, w, h};
    // Starts inside out, so that the first opaque pixel sets all four sides; if none is found it
    // stays empty, which the return below relies on.
    Rect area{w, h, 0, 0};
    for (int y = 0; y < h; ++y) {
        // The alpha offset is added once here, so that x * 4 steps from one alpha byte to the
        // next.
        const std::uint8_t* row = data + std::size_t(y) * std::size_t(info.stride) + alpha;
        for (int x = 0; x < w; ++x)
            if (row[std::size_t(x) * 4] == 255) {
                area.left = std::min(area.left, x);
                area.right = std::max(area.right, x + 1);
                area.top = std::min(area.top, y);
                // Rows are visited downwards, so the last one with an opaque pixel wins without a
                // max. Right and bottom lie one past the last pixel: a single opaque pixel at (5,
                // 3) gives 5, 3, 6, 4.
                area.bottom = y + 1;
            }
    }
    return area.isEmpty() ? Rect{0, 0, w, h} : area;
}

} // namespace

Bitmap DecodeKWinPicture(const std::uint8_t* data, std::size_t size, const KWinPictureInfo& info, bool opaque)
{
    // Must come before any access to data: the loops below index by width, height and stride
    // without further checks, and rely on size being exactly this product.
    const std::size_t expected = KWinPictureBytes(info);
    if (size != expected)
        Bad(std::to_string(size) + " octets au lieu de " + std::to_string(expected));
    if (opaque) {
        const Rect area = OpaqueArea(data, info);
        if (area != Rect{0, 0, int(info.width), int(info.height)}) {
            // opaque is left at its default of false here, so the call goes one level deep and
            // decodes the full picture, which is then cut.
            Bitmap whole = DecodeKWinPicture(data, size, info);
            Bitmap part(area.width(), area.height());
            // The negative offsets bring the area's top left corner to (0, 0) of the part: with
            // left = 20, source column 20 becomes column 0.
            CopyRect(whole, part, -area.left, -area.top);
            return part;
        }
    }
    Bitmap out(int(info.width), int(info.height));
    const int w = int(info.width);
    for (int y = 0; y < out.height(); ++y) {
        // Each row starts from the stride, not from where the last one ended, which skips the
        // padding.
        const std::uint8_t* s = data + std::size_t(y) * std::size_t(info.stride);
        std::uint8_t* d = out.scanLine(y);
        switch (info.format) {
        case RGB32:
        case ARGB32Premultiplied:
            // 0xAARRGGBB words, little end first: B G R A in memory;
            // premultiplied colours are already over black.
            for (int x = 0; x < w; ++x, s += 4, d += 3) {
                d[0] = s[0];
                d[1] = s[1];
                d[2] = s[2];
            }
            break;
        case ARGB32:
            for (int x = 0; x < w; ++x, s += 4, d += 3) {
                // Straight alpha is laid over black by scaling each colour by a / 255, with 127
                // added to round to nearest: 200 at alpha 128 gives (25600 + 127) / 255 = 100.
                // Alpha 255 keeps the value and alpha 0 gives 0.
                const unsigned a = s[3];
                d[0] = std::uint8_t((s[0] * a + 127) / 255);
                d[1] = std::uint8_t((s[1] * a + 127) / 255);
                d[2] = std::uint8_t((s[2] * a + 127) / 255);
            }
            break;
        case RGBX8888:
        case RGBA8888Premultiplied:
            for (int x = 0; x < w; ++x, s += 4, d += 3) {
                // Red comes first in memory here, so the outer two bytes change places; the fourth
                // is dropped.
                d[0] = s[2];
                d[1] = s[1];
                d[2] = s[0];
            }
            break;
        case RGBA8888:
            for (int x = 0; x < w; ++x, s += 4, d += 3) {
                const unsigned a = s[3];
                d[0] = std::uint8_t((s[2] * a + 127) / 255);
                d[1] = std::uint8_t((s[1] * a + 127) / 255);
                d[2] = std::uint8_t((s[0] * a + 127) / 255);
            }
            break;
        case RGB888:
            for (int x = 0; x < w; ++x, s += 3, d += 3) {
                d[0] = s[2];
                d[1] = s[1];
                d[2] = s[0];
            }
            break;
        default: // BGR888: our own order
            std::memcpy(d, s, std::size_t(w) * 3);
            break;
        }
    }
    return out;
}

std::vector<std::uint8_t> ReadPipeBounded(int fd, std::size_t limit, std::chrono::milliseconds quiet)
{
    std::vector<std::uint8_t> bytes;
    // bytes.size() is the room allocated and filled the part really received; the two differ until
    // the final resize.
    std::size_t filled = 0;
    for (;;) {
        // The wait is for each piece, not for the whole transfer, so a slow writer that keeps
        // sending is not cut off. A closed pipe also wakes poll, and the read then tells the end
        // from data.
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, int(quiet.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0)
            Bad(std::string("lecture impossible (") + std::strerror(errno) + ")");
        if (ready == 0)
            throw Error("KWin n'a pas fini d'envoyer l'image : plus rien depuis "
                        + std::to_string(quiet.count() / 1000) + " s.");
        // Room for what comes, growing with it: a writer that lies about
        // nothing here costs only what it really sends.
        if (bytes.size() - filled < 65536)
            bytes.resize(std::min<std::size_t>(limit + 1, std::max<std::size_t>(bytes.size() * 2, filled + 65536)));
        // A read into no room would return 0 and pass for the end of the stream, so a full buffer
        // is refused first.
        if (filled == bytes.size())
            Bad("plus de " + std::to_string(limit) + " octets");
        const ssize_t n = ::read(fd, bytes.data() + filled, bytes.size() - filled);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            Bad(std::string("lecture impossible (") + std::strerror(errno) + ")");
        if (n == 0)
            break;
        filled += std::size_t(n);
        // The buffer may grow to limit + 1, and that one extra byte is how a body that is too long
        // shows itself; exactly limit bytes are accepted.
        if (filled > limit)
            Bad("plus de " + std::to_string(limit) + " octets");
    }
    bytes.resize(filled);
    return bytes;
}

} // namespace ekx
