// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Ppm.h"

#include "core/Errors.h"
#include "core/Limits.h"

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace ekx {
namespace {

// A header with comments is legal; a longer one is not a picture we want.
constexpr std::size_t kMaxHeader = 4096;

// Filled only once ParseHeader's checks have passed, so width × height × 3 can be computed from it
// without overflow.
struct Header {
    int width = 0, height = 0;
    std::size_t length = 0; // bytes before the pixels
};

[[noreturn]] void Bad(const std::string& why) { throw Error("image PPM illisible : " + why + "."); }

bool Space(std::uint8_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// nullopt: the header is not complete in these bytes yet.
std::optional<Header> ParseHeader(const std::uint8_t* data, std::size_t size)
{
    std::size_t at = 0;
    if (size < 2)
        return std::nullopt;
    if (data[0] != 'P' || data[1] != '6')
        Bad("ce n'est pas une image PPM binaire");
    at = 2;
    std::int64_t values[3] = {};
    // Width, height and highest colour value, in that order.
    for (std::int64_t& value : values) {
        // Blanks and comments, then at least one digit.
        for (;;) {
            if (at >= size)
                return std::nullopt;
            if (data[at] == '#') {
                // Stops on the line end itself, which the next turn skips as a blank.
                while (at < size && data[at] != '\n' && data[at] != '\r')
                    ++at;
            } else if (Space(data[at])) {
                ++at;
            } else {
                break;
            }
        }
        if (data[at] < '0' || data[at] > '9')
            Bad("en-tête incorrect");
        value = 0;
        while (at < size && data[at] >= '0' && data[at] <= '9') {
            value = value * 10 + (data[at] - '0');
            // Checked at each digit, so a long run of digits is refused well before the 64-bit
            // value could overflow.
            if (value > 1 << 30)
                Bad("dimensions hors limites");
            ++at;
        }
        // A number touching the end of the bytes may go on in the next read: 64 could still become
        // 640.
        if (at >= size)
            return std::nullopt;
    }
    // One blank, then the pixels.
    if (!Space(data[at]))
        Bad("en-tête incorrect");
    if (values[2] != 255)
        Bad("seules les images de 8 bits par couleur sont lues");
    if (values[0] <= 0 || values[1] <= 0 || !PictureSizeAllowed(values[0], values[1]))
        Bad("dimensions hors limites (" + std::to_string(values[0]) + " × " + std::to_string(values[1]) + ")");
    // Only one blank is skipped, since a pixel byte may have the value of a blank. "P6 2 1 255"
    // and its line end give a length of 11.
    return Header{int(values[0]), int(values[1]), at + 1};
}

// Goes through scanLine for each row, as the picture's rows may be padded while the file's are
// not.
void RgbRowsToBitmap(const std::uint8_t* rgb, Bitmap& out)
{
    const std::size_t rowBytes = std::size_t(out.width()) * 3;
    for (int y = 0; y < out.height(); ++y) {
        const std::uint8_t* s = rgb + rowBytes * std::size_t(y);
        std::uint8_t* d = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x, s += 3, d += 3) {
            d[0] = s[2];
            d[1] = s[1];
            d[2] = s[0];
        }
    }
}

} // namespace

Bitmap DecodePpm(const std::uint8_t* data, std::size_t size)
{
    const std::optional<Header> h = ParseHeader(data, std::min(size, kMaxHeader));
    // With kMaxHeader bytes at hand an incomplete header is too long; with fewer, the file simply
    // ends early.
    if (!h)
        Bad(size >= kMaxHeader ? "en-tête trop long" : "fichier tronqué");
    const std::size_t body = std::size_t(h->width) * std::size_t(h->height) * 3;
    // The length counts bytes already parsed, so it is at most size and the subtraction cannot
    // wrap.
    if (size - h->length != body)
        Bad(size - h->length < body ? "fichier tronqué" : "données après l'image");
    Bitmap out(h->width, h->height);
    RgbRowsToBitmap(data + h->length, out);
    return out;
}

// The header is gathered in head by small reads; pixel bytes that came along with it are copied to
// the rows, the rest is read in place, and red and blue are swapped last.
Bitmap ReadPpm(int fd)
{
    std::vector<std::uint8_t> head(kMaxHeader);
    std::size_t filled = 0;
    // Reads up to `size` bytes at `to`, fewer only at the end of the input.
    auto readFull = [fd](std::uint8_t* to, std::size_t size) {
        std::size_t done = 0;
        while (done < size) {
            const ssize_t n = ::read(fd, to + done, size - done);
            if (n > 0)
                done += std::size_t(n);
            else if (n == 0)
                break;
            else if (errno != EINTR)
                Bad(std::string("lecture impossible (") + std::strerror(errno) + ")");
        }
        return done;
    };
    std::optional<Header> h;
    // Parsed again from the start after each read, which stays cheap under kMaxHeader bytes. An
    // interrupted read adds nothing and just goes round again.
    while (!(h = ParseHeader(head.data(), filled))) {
        if (filled == kMaxHeader)
            Bad("en-tête trop long");
        const ssize_t n = ::read(fd, head.data() + filled, kMaxHeader - filled);
        if (n == 0)
            Bad("fichier tronqué");
        if (n < 0 && errno != EINTR)
            Bad(std::string("lecture impossible (") + std::strerror(errno) + ")");
        if (n > 0)
            filled += std::size_t(n);
    }
    // The pixels straight into the picture's rows, turned to BGR there.
    Bitmap out(h->width, h->height);
    const std::size_t rowBytes = std::size_t(h->width) * 3;
    const std::size_t body = rowBytes * std::size_t(h->height);
    std::size_t at = h->length; // pixel bytes already in head from here
    const std::size_t early = filled - at;
    // Past this check, what head holds beyond the header fits in the picture.
    if (early > body)
        Bad("données après l'image");
    // Rows without padding are read in one go to the end.
    const bool contiguous = std::size_t(out.stride()) == rowBytes;
    for (int y = 0; y < out.height(); ++y) {
        std::uint8_t* row = out.scanLine(y);
        const std::size_t span = contiguous ? body : rowBytes;
        // Drains head first; once at reaches filled this is 0 and rows come from the input alone.
        const std::size_t have = std::min(span, filled - at);
        std::memcpy(row, head.data() + at, have);
        at += have;
        const std::size_t want = span - have;
        if (readFull(row + have, want) != want)
            Bad("fichier tronqué");
        if (contiguous)
            break;
    }
    std::uint8_t extra;
    // Only the end of the input gives 0 here, so on a pipe this waits until the writer closes its
    // end.
    if (readFull(&extra, 1) != 0)
        Bad("données après l'image");
    for (int y = 0; y < out.height(); ++y) {
        std::uint8_t* p = out.scanLine(y);
        for (int x = 0; x < out.width(); ++x, p += 3)
            std::swap(p[0], p[2]);
    }
    return out;
}

} // namespace ekx
