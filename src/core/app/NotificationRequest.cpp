// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/NotificationRequest.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace ekx {

namespace {

// ASCII only, whatever the locale says of the bytes above it.
bool Plain(unsigned char c, const char* also)
{
    // std::strchr also finds the terminating NUL of its string, so without the test on c a zero
    // byte would count as plain and be copied unescaped.
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c && std::strchr(also, c));
}

} // namespace

// Integer division rounds the shorter side down: 1920 x 1080 with side 256 gives 256 x 144.
void ThumbnailSize(int width, int height, int side, int& outWidth, int& outHeight)
{
    outWidth = width;
    outHeight = height;
    if (width <= side && height <= side)
        return;
    // The longer side becomes side, the other in proportion (at least 1).
    if (width >= height) {
        outWidth = side;
        outHeight = int(std::int64_t(side) * height / width);
    } else {
        outHeight = side;
        outWidth = int(std::int64_t(side) * width / height);
    }
    // A very flat picture would round to nothing: 5000 x 10 gives 256 * 10 / 5000 = 0, raised to 1
    // here.
    outWidth = std::max(outWidth, 1);
    outHeight = std::max(outHeight, 1);
}

void MakeThumbnail(const Bitmap& picture, int side, NotificationRequest& request)
{
    // Emptied before the format test, so a refused picture leaves a 0 x 0 thumbnail without bytes,
    // which the decoder accepts, and not an earlier one.
    request.thumbWidth = request.thumbHeight = 0;
    request.thumbRgb.clear();
    if (picture.empty() || picture.format() != PixelFormat::pf24bit)
        return;
    const int w = picture.width(), h = picture.height();
    int tw = 0, th = 0;
    ThumbnailSize(w, h, side, tw, th);
    // Every picture pixel falls in exactly one thumbnail pixel: shrinking
    // never makes a thumbnail side longer than the picture's.
    std::vector<int> column(std::size_t(w), 0), perColumn(std::size_t(tw), 0);
    for (int x = 0; x < w; ++x) {
        // Rounding down spreads the columns unevenly, hence the count kept for each: 5 columns
        // shrunk to 2 map to 0, 0, 0, 1, 1, so the means divide by 3 and by 2.
        column[std::size_t(x)] = int(std::int64_t(x) * tw / w);
        ++perColumn[std::size_t(column[std::size_t(x)])];
    }
    request.thumbWidth = tw;
    request.thumbHeight = th;
    request.thumbRgb.assign(std::size_t(tw) * std::size_t(th) * 3, 0);
    std::vector<std::uint64_t> sums(std::size_t(tw) * 3);
    int y = 0;
    for (int ty = 0; ty < th; ++ty) {
        std::fill(sums.begin(), sums.end(), 0);
        int rows = 0;
        // y carries on from one thumbnail row to the next, so the picture is read once from top to
        // bottom. The row formula is the one used for columns; as th never exceeds h, each
        // thumbnail row gets at least one picture row.
        for (; y < h && int(std::int64_t(y) * th / h) == ty; ++y, ++rows) {
            const std::uint8_t* p = picture.scanLine(y);
            for (int x = 0; x < w; ++x, p += 3) {
                std::uint64_t* s = &sums[std::size_t(column[std::size_t(x)]) * 3];
                s[0] += p[2]; // BGR rows, RGB thumbnail
                s[1] += p[1];
                s[2] += p[0];
            }
        }
        std::uint8_t* out = &request.thumbRgb[std::size_t(ty) * std::size_t(tw) * 3];
        for (int tx = 0; tx < tw; ++tx) {
            const std::uint64_t n = std::uint64_t(perColumn[std::size_t(tx)]) * std::uint64_t(std::max(rows, 1));
            // Adding half the divisor rounds to the nearest value: a sum of 11 over 4 pixels gives
            // (11 + 2) / 4 = 3, where plain division would give 2.
            for (int c = 0; c < 3; ++c)
                out[tx * 3 + c] = std::uint8_t((sums[std::size_t(tx) * 3 + c] + n / 2) / n);
        }
    }
}

namespace {

constexpr char kMagic[4] = {'E', 'K', 'X', 'N'};
// The decoder refuses any other value, so a change to the order or meaning of the fields needs a
// new number here.
constexpr std::uint8_t kVersion = 2;

// Lowest byte first whatever the machine's own order: 258 is written 02 01 00 00. Reader::u32 is
// its inverse.
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(std::uint8_t(v >> (8 * i)));
}

// A cursor over bytes it does not own, which must outlive it. The pointer and the remaining count
// move together, and a read that fails moves neither.
class Reader {
public:
    Reader(const std::uint8_t* data, std::size_t size) : p_(data), left_(size) {}
    bool bytes(void* out, std::size_t n)
    {
        // Compared with what is left rather than by advancing the pointer first, which a huge n
        // could carry past the end of the buffer.
        if (n > left_)
            return false;
        if (n)
            std::memcpy(out, p_, n);
        p_ += n;
        left_ -= n;
        return true;
    }
    bool u32(std::uint32_t& v)
    {
        std::uint8_t b[4];
        if (!bytes(b, 4))
            return false;
        // Widened before shifting: a byte of 128 or more, promoted to int, would overflow when
        // shifted by 24.
        v = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
        return true;
    }
    std::size_t left() const { return left_; }

private:
    const std::uint8_t* p_;
    std::size_t left_;
};

} // namespace

// Strings carry their length before their bytes; numbers take four bytes. A request that only says
// "copied" takes 26 bytes: 6 for the magic, version and flag, then five zero counts and sizes. The
// order must stay that of DecodeNotificationRequest.
std::vector<std::uint8_t> EncodeNotificationRequest(const NotificationRequest& request)
{
    std::vector<std::uint8_t> out(kMagic, kMagic + 4);
    out.push_back(kVersion);
    out.push_back(request.copied ? 1 : 0);
    PutU32(out, std::uint32_t(request.files.size()));
    for (const std::string& f : request.files) {
        PutU32(out, std::uint32_t(f.size()));
        out.insert(out.end(), f.begin(), f.end());
    }
    PutU32(out, std::uint32_t(request.textLines));
    PutU32(out, std::uint32_t(request.textExcerpt.size()));
    out.insert(out.end(), request.textExcerpt.begin(), request.textExcerpt.end());
    PutU32(out, std::uint32_t(request.thumbWidth));
    PutU32(out, std::uint32_t(request.thumbHeight));
    // No length precedes the pixels: the decoder derives it from the two sides, so thumbRgb must
    // hold exactly width * height * 3 bytes.
    out.insert(out.end(), request.thumbRgb.begin(), request.thumbRgb.end());
    return out;
}

std::optional<NotificationRequest> DecodeNotificationRequest(const std::uint8_t* data, std::size_t size)
{
    Reader in(data, size);
    char magic[4];
    std::uint8_t version = 0, copied = 0;
    std::uint32_t count = 0;
    if (!in.bytes(magic, 4) || std::memcmp(magic, kMagic, 4) != 0 || !in.bytes(&version, 1) || version != kVersion
        || !in.bytes(&copied, 1) || copied > 1 || !in.u32(count) || count > kMaxNotifiedFiles)
        return std::nullopt;
    NotificationRequest request;
    request.copied = copied == 1;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint32_t length = 0;
        // The length is held against the remaining bytes before the string is allocated, so a
        // false length costs no memory and the read that follows cannot fail. Refusing zero also
        // makes front() valid below.
        if (!in.u32(length) || length == 0 || length > kMaxNotifiedPath || length > in.left())
            return std::nullopt;
        std::string path(length, '\0');
        in.bytes(path.data(), length);
        if (path.front() != '/' || path.find('\0') != std::string::npos)
            return std::nullopt;
        request.files.push_back(std::move(path));
    }
    std::uint32_t lines = 0, excerpt = 0;
    // The 3 extra bytes are the "…" that TextExcerpt adds after its cut. Line count and excerpt
    // must both be present or both absent, and the cap on lines keeps the conversion to int exact.
    if (!in.u32(lines) || lines > (1u << 24) || !in.u32(excerpt)
        || excerpt > kMaxNotifiedExcerpt + 3 || excerpt > in.left() || (lines == 0) != (excerpt == 0))
        return std::nullopt;
    request.textLines = int(lines);
    request.textExcerpt.resize(excerpt);
    in.bytes(request.textExcerpt.data(), excerpt);
    if (request.textExcerpt.find('\0') != std::string::npos)
        return std::nullopt;
    std::uint32_t w = 0, h = 0;
    if (!in.u32(w) || !in.u32(h) || w > std::uint32_t(kThumbnailSide) || h > std::uint32_t(kThumbnailSide)
        || (w == 0) != (h == 0))
        return std::nullopt;
    // With both sides at most 256 this is at most 196608, so the product cannot overflow. Equality
    // below refuses trailing bytes as well as missing ones.
    const std::size_t pixels = std::size_t(w) * h * 3;
    if (in.left() != pixels)
        return std::nullopt;
    request.thumbWidth = int(w);
    request.thumbHeight = int(h);
    request.thumbRgb.resize(pixels);
    in.bytes(request.thumbRgb.data(), pixels);
    // A thumbnail alone does not count as something to tell.
    if (request.files.empty() && !request.copied && request.textLines == 0)
        return std::nullopt; // nothing to tell
    return request;
}

std::string TextExcerpt(const std::string& text, std::size_t maxBytes)
{
    std::string words;
    bool space = false;
    for (const char c : text) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
            // A space is only remembered here and written before the next word, so leading and
            // trailing blanks vanish.
            space = !words.empty();
            continue;
        }
        if (space)
            words += ' ';
        space = false;
        words += c;
    }
    if (words.size() <= maxBytes)
        return words;
    std::size_t cut = maxBytes;
    // Steps back while the first byte cut off continues a UTF-8 character: "abcé" cut at 4 would
    // split the é, so the cut moves to 3.
    while (cut > 0 && (static_cast<unsigned char>(words[cut]) & 0xC0) == 0x80)
        --cut; // never inside a character
    // The search includes the cut itself, so a word ending right at the limit is kept: "one two
    // three" gives "one two…" at 7 and "one…" at 6.
    if (const std::size_t gap = words.rfind(' ', cut); gap != std::string::npos && gap > 0)
        cut = gap;
    return words.substr(0, cut) + "\xE2\x80\xA6";
}

std::string AbsolutePathFrom(const std::string& path, const std::string& cwd)
{
    if (!path.empty() && path.front() == '/')
        return path;
    std::string_view rest = path;
    while (rest.substr(0, 2) == "./") {
        rest.remove_prefix(2);
        // Without this ".//a" would leave "/a" and double the slash. "../" is not touched.
        while (!rest.empty() && rest.front() == '/')
            rest.remove_prefix(1);
    }
    // The root already ends in the slash added here; kept as it is, it would give "//a".
    return (cwd == "/" ? std::string() : cwd) + "/" + std::string(rest);
}

namespace {
// An address of a kind no D-Bus library knows: a connection fails at once.
constexpr const char* kNoBus = "disabled:";
} // namespace

void ForbidSessionBusAutolaunch()
{
    // The overwrite flag matters: the variable may be set but empty, or ask for autolaunch.
    // Calling this again changes nothing, as SessionBusAddress counts kNoBus as none. setenv races
    // with getenv in other threads, so call it before they start.
    if (!SessionBusAddress())
        ::setenv("DBUS_SESSION_BUS_ADDRESS", kNoBus, 1);
}

std::optional<std::string> SessionBusAddress()
{
    // An empty variable counts as unset and falls through to the socket; a refused one does not.
    // The search covers the whole value because an address may list several alternatives.
    if (const char* a = std::getenv("DBUS_SESSION_BUS_ADDRESS"); a && *a) {
        // libdbus would start a bus of its own for the first one.
        if (std::strstr(a, "autolaunch:") || std::strncmp(a, kNoBus, std::strlen(kNoBus)) == 0)
            return std::nullopt;
        return std::string(a);
    }
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (!runtime || runtime[0] != '/')
        return std::nullopt;
    const std::string socket = std::string(runtime) + "/bus";
    struct stat st {};
    // lstat does not follow links, so a symbolic link named "bus" is refused even when it leads to
    // a socket.
    if (::lstat(socket.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode) || st.st_uid != ::getuid())
        return std::nullopt;
    // D-Bus addresses escape every byte outside a small set.
    static const char hex[] = "0123456789abcdef";
    std::string address = "unix:path=";
    for (const char ch : socket) {
        // Where char is signed, a byte above 127 would be negative and index outside the hex
        // table.
        const auto c = static_cast<unsigned char>(ch);
        if (Plain(c, "-_/.\\*"))
            address += ch;
        else
            address += '%', address += hex[c >> 4], address += hex[c & 15];
    }
    return address;
}

std::string FileUri(const std::string& path)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string uri = "file://";
    for (const char ch : path) {
        const auto c = static_cast<unsigned char>(ch);
        if (Plain(c, "-._~/"))
            uri += ch;
        else
            uri += '%', uri += hex[c >> 4], uri += hex[c & 15];
    }
    return uri;
}

std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // For "/a.png" the text before the slash is empty, so the root is named explicitly;
    // "/home/u/a.png" gives "/home/u".
    return slash == 0 ? "/" : path.substr(0, slash);
}

} // namespace ekx
