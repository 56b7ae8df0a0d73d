// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/CommandLineCapture.h"

#include "core/app/CaptureTurn.h"
#include "core/capture/ScreenChoice.h"
#include "core/capture/screen_grab.h"
#include "core/Bmp.h"
#include "core/Errors.h"
#include "core/FileIO.h"
#include "core/MulDiv.h"
#include "core/output/AutoFileName.h"
#include "core/output/Halftone.h"
#include "core/output/JpegWriter.h"
#include "core/resize/U_Interpolation_BiLineaire.h"
#include "core/settings/SaveFormat.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace ekx {

namespace {

// Provides the steps of a scripted capture: option texts become numbers and rectangles, the screen
// is grabbed, the picture is resized and encoded, and the bytes go to a numbered file, a dated
// file or a descriptor. The parsers answer bad text with nullopt, while the grab, the zones and
// the writers throw Error. Zones are checked against the size of the capture before resizing, so
// they have to be laid on it before ResizeToWidth changes that size.
std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

} // namespace

std::optional<int> ParseIntInRange(std::string_view text, int lo, int hi)
{
    text = Trim(text);
    // from_chars takes a minus sign but neither a plus nor leading blanks, so both are removed
    // first.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // The test on ptr refuses trailing text such as "12px"; a number too large for int is reported
    // through ec.
    if (text.empty() || ec != std::errc() || ptr != end || value < lo || value > hi)
        return std::nullopt;
    return value;
}

namespace {

// "WxH+X+Y", as maim, slop and X geometries write it. X and Y follow their
// "+"; a negative one is written "+-5". The X form "-X" (from the right
// edge) is refused rather than read as a left coordinate.
std::optional<Rect> ParseGeometry(std::string_view text)
{
    const auto x = text.find_first_of("xX");
    if (x == std::string_view::npos)
        return std::nullopt;
    const auto plus1 = text.find('+', x + 1);
    if (plus1 == std::string_view::npos)
        return std::nullopt;
    // The search skips the character right after the first plus, so in "++5" the second sign stays
    // in the number and is refused below.
    const auto plus2 = text.find('+', plus1 + 2);
    if (plus2 == std::string_view::npos)
        return std::nullopt;
    const std::string_view parts[4] = {text.substr(0, x), text.substr(x + 1, plus1 - x - 1),
                                       text.substr(plus1 + 1, plus2 - plus1 - 1), text.substr(plus2 + 1)};
    int v[4];
    for (int i = 0; i < 4; ++i) {
        const std::string_view part = Trim(parts[i]);
        // Exactly one sign at most: "++5" or "x+5" are not numbers here.
        if (part.empty() || part.front() == '+' || (i < 2 && part.front() == '-'))
            return std::nullopt;
        const auto n = i < 2 ? ParseIntInRange(part, 1, kMaxCoordinate)
                             : ParseIntInRange(part, kMinCoordinate, kMaxCoordinate);
        if (!n)
            return std::nullopt;
        v[i] = *n;
    }
    // "640x480+10+-5" splits into 640, 480, 10 and -5 and gives the edges 10, -5, 650, 475. With
    // both terms at most 32767, the sums cannot overflow.
    return Rect{v[2], v[3], v[2] + v[0], v[3] + v[1]};
}

// "X,Y WxH", as slurp prints it and grim -g reads it.
std::optional<Rect> ParseSlurp(std::string_view text)
{
    const auto comma = text.find(',');
    // ParseRegion comes here with exactly one comma in the text, so comma is a valid position.
    const std::string_view rest = text.substr(comma + 1);
    const auto start = rest.find_first_not_of(" \t");
    // Looking for the gap from the first non-blank on lets "10, 20 300x200" work: the blank after
    // the comma is not mistaken for the one before the size.
    const auto gap = rest.find_first_of(" \t", start);
    if (gap == std::string_view::npos)
        return std::nullopt;
    const std::string_view size = Trim(rest.substr(gap));
    const auto x = size.find_first_of("xX");
    if (x == std::string_view::npos)
        return std::nullopt;
    const auto left = ParseIntInRange(text.substr(0, comma), kMinCoordinate, kMaxCoordinate);
    const auto top = ParseIntInRange(rest.substr(0, gap), kMinCoordinate, kMaxCoordinate);
    const auto width = ParseIntInRange(size.substr(0, x), 1, kMaxCoordinate);
    const auto height = ParseIntInRange(size.substr(x + 1), 1, kMaxCoordinate);
    if (!left || !top || !width || !height)
        return std::nullopt;
    return Rect{*left, *top, *left + *width, *top + *height};
}

} // namespace

std::optional<Rect> ParseRegion(std::string_view text)
{
    // The number of commas picks the syntax: none is the geometry form, one the slurp form, and
    // anything else must pass as four numbers.
    if (text.find(',') == std::string_view::npos)
        return ParseGeometry(text);
    if (std::count(text.begin(), text.end(), ',') == 1)
        return ParseSlurp(text);
    int v[4];
    for (int i = 0; i < 4; ++i) {
        const auto comma = text.find(',');
        // The first three numbers must have a comma after them and the fourth must not, so "1,2,3"
        // and "1,2,3,4,5" are both refused.
        if ((i < 3) == (comma == std::string_view::npos))
            return std::nullopt;
        const auto part = text.substr(0, comma);
        const auto n = i < 2 ? ParseIntInRange(part, kMinCoordinate, kMaxCoordinate)
                             : ParseIntInRange(part, 1, kMaxCoordinate);
        if (!n)
            return std::nullopt;
        v[i] = *n;
        text = i < 3 ? text.substr(comma + 1) : std::string_view();
    }
    return Rect{v[0], v[1], v[0] + v[2], v[1] + v[3]};
}

std::vector<Rect> ZonesOnCapture(const std::vector<Rect>& zones, int width, int height,
                                 std::vector<std::string>& notes, const std::string& option)
{
    const auto text = [](const Rect& r) {
        return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.width()) + ","
            + std::to_string(r.height());
    };
    const std::string size = std::to_string(width) + " × " + std::to_string(height);
    std::vector<Rect> onCapture;
    for (const Rect& zone : zones) {
        // On an 800 × 600 capture, the zone 700,500,200,200 is cut to 700,500,100,100.
        const Rect cut{std::max(zone.left, 0), std::max(zone.top, 0), std::min(zone.right, width),
                       std::min(zone.bottom, height)};
        // One zone wholly outside stops everything, even when the others are good: the exception
        // discards the zones already clipped.
        if (cut.isEmpty())
            throw Error("la zone " + text(zone) + " de " + option + " est hors de la capture (" + size
                        + " pixels) : rien n'a été écrit. Les zones se donnent en pixels de la capture, "
                          "avant -w, à partir de son coin en haut à gauche.");
        if (!(cut == zone))
            notes.push_back("la zone " + text(zone) + " de " + option + " dépasse la capture (" + size
                            + " pixels) : seul " + text(cut) + " est masqué.");
        onCapture.push_back(cut);
    }
    return onCapture;
}

std::optional<ImageFormat> FormatOfFile(const std::string& path)
{
    std::string ext = FileExtension(path);
    // The parameter is unsigned char because tolower is undefined for negative values, which bytes
    // of an accented name can be.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (ext == ".png")
        return ImageFormat::Png;
    if (ext == ".jpg" || ext == ".jpeg")
        return ImageFormat::Jpeg;
    if (ext == ".bmp")
        return ImageFormat::Bmp;
    return std::nullopt;
}

std::optional<ImageFormat> StoredFormat(const StoredOptions& o)
{
    // The window's choice, so both save the same way from the same file.
    return ChosenSaveFormat(o);
}

const char* FormatExtension(ImageFormat format)
{
    switch (format) {
    case ImageFormat::Jpeg:
        return ".jpg";
    case ImageFormat::Bmp:
        return ".bmp";
    // Png and Png8 share this extension.
    default:
        return ".png";
    }
}

std::unique_ptr<Bitmap> GrabForRequest(ScreenSource& screen, Pause& pause, const CaptureRequest& request,
                                       Rect* frozenAt)
{
    // The delay runs before the turn is taken, so a capture counting down does not hold up the
    // others.
    if (request.delaySeconds > 0)
        pause.pause(request.delaySeconds * 1000);
    // Needs a name: an unnamed temporary would give the turn back at the end of this statement. It
    // is held until the function returns with the picture.
    const CaptureTurn turn;
    switch (request.kind) {
    case CaptureKind::ActiveWindow:
        return GrabForegroundWindow(screen, request.pointer);
    case CaptureKind::Region: {
        // Black outside the screen is fine at the edges, as for a window
        // reaching past them; a region with nothing of the screen is not a capture.
        const Rect desktop = screen.desktopRect();
        const Rect& r = request.region;
        // Right and bottom edges are exclusive, so a region that merely touches the desktop's edge
        // shows nothing of it and is refused.
        if (r.right <= desktop.left || r.left >= desktop.right || r.bottom <= desktop.top || r.top >= desktop.bottom)
            throw Error("rectangle « " + std::to_string(r.left) + "," + std::to_string(r.top) + ","
                        + std::to_string(r.width()) + "," + std::to_string(r.height())
                        + " » entièrement hors de l'écran (" + std::to_string(desktop.width()) + " × "
                        + std::to_string(desktop.height()) + " pixels) : rien à capturer.");
        return GrabRectWithCursor(screen, request.pointer, request.region);
    }
    case CaptureKind::Screen: {
        const auto screens = screen.screens();
        return GrabRectWithCursor(screen, request.pointer, ChooseScreen(screens, request.screen).rect);
    }
    case CaptureKind::AllScreens: {
        const auto screens = screen.screens();
        // When no screen is listed, the desktop rectangle is taken and nothing is blacked out.
        const Rect all = screens.empty() ? screen.desktopRect() : AllScreensRect(screens);
        // Grabbed without the cursor, which is drawn last so that the blackening cannot wipe out
        // part of it.
        auto picture = GrabRectWithCursor(screen, false, all);
        if (!screens.empty())
            BlackOutsideScreens(*picture, all, screens);
        if (request.pointer)
            DrawScreenCursor(screen, *picture, all);
        return picture;
    }
    case CaptureKind::Select: {
        Rect at;
        // Goes through a local because frozenAt may be null.
        auto picture = GrabAllScreens(screen, request.pointer, &at);
        if (frozenAt)
            *frozenAt = at;
        return picture;
    }
    default:
        // The primary screen where it is: on X11 it need not start at (0, 0).
        return GrabRectWithCursor(screen, request.pointer, screen.primaryScreenRect());
    }
}

void ResizeToWidth(Bitmap& bitmap, int width)
{
    // A 1920 × 1080 capture brought to width 640 becomes 360 high. The bitmap's width is the
    // divisor and must not be 0.
    ResizeBilinear(bitmap, width, MulDiv(width, bitmap.height(), bitmap.width()));
}

EncodedFile EncodeImage(const Bitmap& picture, ImageFormat format, int jpegQuality, int pngLevel)
{
    switch (format) {
    case ImageFormat::Jpeg:
        return EncodedFile::Of(EncodeJpeg(picture, jpegQuality));
    case ImageFormat::Bmp:
        return BmpFileParts(picture);
    case ImageFormat::Png8: {
        // The reduction works in place and the caller's picture is const, so it is done on a copy.
        Bitmap reduced = picture;
        ReduceTo8Bit(reduced);
        return EncodeQuickPng(reduced, pngLevel);
    }
    case ImageFormat::Png:
        break;
    }
    return EncodeQuickPng(picture, pngLevel);
}

std::string WriteNumbered(const EncodedFile& file, const std::string& folder, const std::string& name,
                          ImageFormat format)
{
    // Starts again at 1 on each call; no number is remembered from one capture to the next.
    std::int32_t counter = 1;
    return WriteNumberedFile(folder, name, counter, FormatExtension(format), file.parts);
}

std::optional<std::string> PicturesDirFromUserDirs(std::string_view text, const std::string& home)
{
    constexpr std::string_view key = "XDG_PICTURES_DIR";
    std::optional<std::string> found;
    // A later valid line replaces an earlier one, while a refused line is skipped and leaves the
    // earlier result standing.
    while (!text.empty()) {
        const auto eol = text.find('\n');
        std::string_view line = Trim(text.substr(0, eol));
        text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
        if (line.substr(0, key.size()) != key)
            continue;
        line = Trim(line.substr(key.size()));
        // Also turns away longer names that begin with the key, such as XDG_PICTURES_DIR_OLD.
        if (line.empty() || line.front() != '=')
            continue;
        line = Trim(line.substr(1));
        if (line.size() < 2 || line.front() != '"')
            continue;
        line.remove_prefix(1);
        std::string value;
        bool closed = false, bad = false;
        // The character after $HOME is checked so that "$HOMEWORK" is not taken for the home
        // folder; its dollar sign then gets the line refused below. With home "/home/user",
        // "$HOME/Images" gives "/home/user/Images".
        if (line.substr(0, 5) == "$HOME" && (line.size() == 5 || line[5] == '/' || line[5] == '"')) {
            value = home;
            line.remove_prefix(5);
        }
        for (std::size_t i = 0; i < line.size() && !closed && !bad; ++i) {
            char c = line[i];
            if (c == '"') {
                // Only blanks may follow the closing quote; a comment there makes the line count
                // as bad.
                closed = Trim(line.substr(i + 1)).empty();
                bad = !closed;
                break;
            }
            if (c == '$' || c == '`')
                bad = true; // the shell would expand it: we do not
            // The escaped character is fetched after the tests for quote, dollar and backquote, so
            // it is kept literally, but before the control character test, which it must still
            // pass. A backslash ending the line leaves the value unclosed, hence refused.
            if (c == '\\') {
                if (++i == line.size())
                    break;
                c = line[i];
            }
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                bad = true;
            value += c;
        }
        if (!closed || bad || value.empty() || value.front() != '/')
            continue;
        // Trailing slashes go, since callers add their own before the file name; the root keeps
        // its single one.
        while (value.size() > 1 && value.back() == '/')
            value.pop_back();
        found = value;
    }
    return found;
}

namespace {

std::string HomeFolder()
{
    // A HOME that is unset or relative is passed over for the password database, then for the root
    // folder, so the result is an absolute path.
    if (const char* h = std::getenv("HOME"); h && h[0] == '/')
        return h;
    const passwd* pw = ::getpwuid(::getuid());
    return pw && pw->pw_dir && pw->pw_dir[0] == '/' ? pw->pw_dir : "/";
}

} // namespace

std::string PicturesFolder()
{
    const std::string home = HomeFolder();
    std::string config = home + "/.config";
    // A relative XDG_CONFIG_HOME is ignored in favour of the default.
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && x[0] == '/')
        config = x;
    const std::string file = config + "/user-dirs.dirs";
    // Followed if it is a link (dotfile managers make them), but never a
    // FIFO or a device, and never more than a settings file could hold.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd >= 0) {
        std::optional<std::string> dir;
        // A read error is swallowed here so that the descriptor still gets closed and the default
        // folder is used.
        try {
            const auto bytes = ReadWholeFd(fd, file, 64 * 1024);
            dir = PicturesDirFromUserDirs(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), home);
        } catch (const Error&) {
        }
        ::close(fd);
        if (dir)
            return *dir;
    }
    // With the root as home this gives "/Pictures", not "//Pictures".
    return (home == "/" ? "" : home) + "/Pictures";
}

std::string DatedName(const std::tm& when, int number, ImageFormat format)
{
    // The stamp takes 27 characters for a four-digit year, well within the buffer.
    char stamp[64];
    std::strftime(stamp, sizeof stamp, "Capture_%Y-%m-%d_%H-%M-%S", &when);
    std::string name = stamp;
    if (number > 0)
        name += "-" + std::to_string(number);
    return name + FormatExtension(format);
}

std::string WriteDated(const EncodedFile& file, const std::string& folder, const std::tm& when,
                       ImageFormat format)
{
    const std::string prefix = folder == "/" ? "" : folder;
    UnnamedFile out(folder, prefix + "/" + DatedName(when, 0, format));
    // The bytes are written once, before a free name is sought, so a name already taken costs
    // another publishing attempt and no second write.
    out.write(file.parts);
    for (int n = 0;; ++n) {
        const std::string path = prefix + "/" + DatedName(when, n, format);
        // A name that cannot be had moves on to the next number: the plain stamp first, then "-1",
        // "-2".
        if (out.publishNew(path))
            return path;
        // Checked before the loop's increment, which would overflow int.
        if (n == INT_MAX)
            throw Error("Plus aucun nom libre pour « " + path + " ».");
    }
}

void WriteAllToFd(int fd, const std::vector<ByteSpan>& parts)
{
    for (const ByteSpan& part : parts) {
        std::size_t done = 0;
        // write may accept less than it was given, as pipes often do. If 4096 of 10000 bytes go
        // through, the next call starts at 4096 with 5904 left.
        while (done < part.size) {
            const ssize_t n = ::write(fd, part.data + done, part.size - done);
            if (n < 0) {
                // A signal that arrived before anything was written is no failure; the same bytes
                // are tried again.
                if (errno == EINTR)
                    continue;
                ThrowFileError("Impossible d'écrire", "sortie standard", errno);
            }
            done += static_cast<std::size_t>(n);
        }
    }
}

} // namespace ekx
