/*
 * Carries a capture from option text to written bytes. The parsers turn text into numbers, regions
 * and formats, and answer nullopt for what they cannot accept. GrabForRequest takes the picture,
 * ResizeToWidth can then change it in place, and EncodeImage turns it into bytes for WriteNumbered
 * or WriteAllToFd. The functions share no state, so the caller keeps the order and gives
 * EncodeImage and WriteNumbered the same format, or contents and extension would disagree.
 * QuotedName and OneLine make text printable on a single line.
 */
#include "app/CommandLineCapture.h"

#include "capture/ScreenChoice.h"
#include "capture/screen_grab.h"
#include "core/Bmp.h"
#include "core/Errors.h"
#include "core/FileIO.h"
#include "core/MulDiv.h"
#include "output/AutoFileName.h"
#include "output/Halftone.h"
#include "output/JpegWriter.h"
#include "output/pngimage.h"
#include "resize/U_Interpolation_BiLineaire.h"
#include "settings/SaveFormat.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <climits>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace ekx {

namespace {

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

} // namespace

// The whole text must be one decimal number from lo to hi, both included: " +12 " gives 12, an
// empty text nullopt.
std::optional<int> ParseIntInRange(std::string_view text, int lo, int hi)
{
    text = Trim(text);
    // from_chars accepts a minus sign but no plus, so the plus is taken off first.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value);
    // ptr short of end means trailing characters: for "12px" it stops at the p.
    if (text.empty() || ec != std::errc() || ptr != end || value < lo || value > hi)
        return std::nullopt;
    return value;
}

// Reads left, top, width and height but returns edges: "10,20,300,200" becomes {10, 20, 310, 220}.
// Width and height start at 1, so an accepted region is never empty.
std::optional<Rect> ParseRegion(std::string_view text)
{
    int v[4];
    for (int i = 0; i < 4; ++i) {
        const auto comma = text.find(',');
        // The first three numbers need a comma after them and the fourth must have none: three or
        // five numbers are refused.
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

std::optional<ImageFormat> FormatOfFile(const std::string& path)
{
    std::string ext = FileExtension(path);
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
    const auto chosen = ChosenSaveFormat(o);
    if (!chosen)
        return std::nullopt;
    switch (*chosen) {
    case SaveFormat::Png8:
        return ImageFormat::Png8;
    case SaveFormat::Jpeg:
        return ImageFormat::Jpeg;
    case SaveFormat::Bmp:
        return ImageFormat::Bmp;
    case SaveFormat::Png:
        break;
    }
    return ImageFormat::Png;
}

const char* FormatExtension(ImageFormat format)
{
    switch (format) {
    case ImageFormat::Jpeg:
        return ".jpg";
    case ImageFormat::Bmp:
        return ".bmp";
    default:
        return ".png";
    }
}

std::unique_ptr<Bitmap> GrabForRequest(ScreenSource& screen, Pause& pause, const CaptureRequest& request)
{
    // The wait comes before any geometry is read, so the checks below use the screen layout as it
    // is after the delay.
    if (request.delaySeconds > 0)
        pause.pause(request.delaySeconds * 1000);
    switch (request.kind) {
    case CaptureKind::ActiveWindow:
        return GrabForegroundWindow(screen, request.pointer);
    case CaptureKind::Region: {
        // Black outside the screen is fine at the edges, as for a window
        // reaching past them; a region with nothing of the screen is not a capture.
        const Rect desktop = screen.desktopRect();
        const Rect& r = request.region;
        // right and bottom are exclusive, so touching is not overlapping: with a desktop ending at
        // 1920, a region starting at 1920 is refused, one starting at 1919 keeps one column.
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
        const Rect all = screens.empty() ? screen.desktopRect() : AllScreensRect(screens);
        // Grabbed without the pointer, which is drawn after the blacking so that the blacking
        // cannot cover part of it.
        auto picture = GrabRectWithCursor(screen, false, all);
        if (!screens.empty())
            BlackOutsideScreens(*picture, all, screens);
        if (request.pointer)
            DrawScreenCursor(screen, *picture, all);
        return picture;
    }
    default:
        // The primary screen where it is: on X11 it need not start at (0, 0).
        return GrabRectWithCursor(screen, request.pointer, screen.primaryScreenRect());
    }
}

// The height follows in proportion: 1920 × 1080 brought to width 960 gets 960 * 1080 / 1920 = 540.
void ResizeToWidth(Bitmap& bitmap, int width)
{
    ResizeBilinear(bitmap, width, MulDiv(width, bitmap.height(), bitmap.width()));
}

std::vector<std::uint8_t> EncodeImage(const Bitmap& picture, ImageFormat format, int jpegQuality)
{
    switch (format) {
    case ImageFormat::Jpeg:
        return EncodeJpeg(picture, jpegQuality);
    case ImageFormat::Bmp:
        return EncodeBmp(picture);
    case ImageFormat::Png8: {
        // The reduction works in place, so it is done on a copy: the caller's picture stays
        // intact.
        Bitmap reduced = picture;
        ReduceTo8Bit(reduced);
        TPNGObject png;
        png.Assign(reduced);
        png.DeflateLevel = 9;
        return png.SaveToBytes();
    }
    case ImageFormat::Png:
        break;
    }
    TPNGObject png;
    png.Assign(picture);
    png.DeflateLevel = 9;
    return png.SaveToBytes();
}

std::string WriteNumbered(const std::vector<std::uint8_t>& bytes, const std::string& folder,
                          const std::string& name, ImageFormat format)
{
    std::int32_t counter = 1;
    return WriteNumberedFile(folder, name, counter, FormatExtension(format), {{bytes.data(), bytes.size()}});
}

namespace {

// Bytes from 0x80 up do not count as control characters, so UTF-8 letters pass unescaped.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// \n, \t... or \xHH for a control character.
void AppendEscape(std::string& out, unsigned char c)
{
    static const char hex[] = "0123456789abcdef";
    switch (c) {
    case '\n':
        out += "\\n";
        return;
    case '\t':
        out += "\\t";
        return;
    case '\r':
        out += "\\r";
        return;
    default:
        out += "\\x";
        out += hex[c >> 4];
        out += hex[c & 15];
    }
}

} // namespace

// Uses the shell's $'...' form only where needed: a newline between a and b gives $'a\nb'. A name
// that itself begins with $' is quoted too, so it cannot pass for an already quoted one.
std::string QuotedName(std::string_view name)
{
    const bool plain = std::none_of(name.begin(), name.end(), [](char c) { return IsControl(c); })
        && name.substr(0, 2) != "$'";
    if (plain)
        return std::string(name);
    std::string out = "$'";
    for (char ch : name) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsControl(c))
            AppendEscape(out, c);
        else if (c == '\\' || c == '\'')
            out += '\\', out += ch;
        else
            out += ch;
    }
    return out + "'";
}

// Unlike QuotedName, adds no quotes and leaves backslashes alone: the result is for reading, not
// for a shell.
std::string OneLine(std::string_view text)
{
    std::string out;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (IsControl(c))
            AppendEscape(out, c);
        else
            out += ch;
    }
    return out;
}

void WriteAllToFd(int fd, const std::vector<std::uint8_t>& bytes)
{
    std::size_t done = 0;
    // write may take fewer bytes than asked, as on a pipe, so the next turn resumes at done.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            // A signal came before anything was written: done is unchanged and the same bytes are
            // tried again.
            if (errno == EINTR)
                continue;
            ThrowFileError("Impossible d'écrire", "sortie standard", errno);
        }
        done += static_cast<std::size_t>(n);
    }
}

} // namespace ekx
