// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a scripted capture asks for, and the toolkit-free steps of carrying
// it out: the values of the options, the grab, the resize and the files.
#include "core/Bitmap.h"
#include "core/EncodedFile.h"
#include "core/Geometry.h"
#include "core/ImageFormat.h"
#include "core/Quoted.h"
#include "core/output/QuickPng.h"
#include "core/platform/Pause.h"
#include "core/platform/ScreenSource.h"
#include "core/settings/SettingsFile.h"

#include <cstdint>
#include <ctime>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ekx {

enum class CaptureKind { None, Desktop, ActiveWindow, Region, Select, Screen, AllScreens };

struct CaptureRequest {
    CaptureKind kind = CaptureKind::None;
    Rect region;              // screen rectangle of CaptureKind::Region
    std::string screen;       // name or number of CaptureKind::Screen
    int delaySeconds = 0;
    bool pointer = false;
    int width = 0;            // 0: the capture keeps its size
    std::string output;       // "-": PNG on standard output
    bool png8 = false;
    std::optional<int> quality;
    std::optional<int> pngLevel;
    std::string folder, name; // automatic numbered names
    bool pictures = false;    // a dated name in the user's Pictures folder
    bool clipboard = false;
    bool edit = false;
    std::vector<Rect> hide;   // zones filled in black, in the captured picture's pixels
    std::vector<Rect> pixelate; // zones pixelated, likewise
    bool text = false;        // the text of the capture: standard output, or the clipboard with -c
};

// Limits of the values, as the help states them.
inline constexpr int kMaxDelaySeconds = 20;
inline constexpr int kMaxCoordinate = 32767; // X11 coordinates are 16-bit
inline constexpr int kMinCoordinate = -32768;

// A whole decimal integer (optional sign, nothing else) within [lo, hi].
std::optional<int> ParseIntInRange(std::string_view text, int lo, int hi);

// "X,Y,W,H" or "WxH+X+Y" (spaces allowed around the numbers) as a screen
// rectangle; nullopt unless W and H are at least 1 and everything fits X11
// coordinates.
std::optional<Rect> ParseRegion(std::string_view text);

// The format of an output file from its extension, in any case: .png,
// .jpg, .jpeg, .bmp; nullopt for anything else.
std::optional<ImageFormat> FormatOfFile(const std::string& path);

// The format the settings window shows chosen for these options; none when
// no format is chosen there.
std::optional<ImageFormat> StoredFormat(const StoredOptions& options);
// The extension automatic names take for a format, dot included.
const char* FormatExtension(ImageFormat format);

// The capture itself (not the interactive zone): waits the delay, grabs,
// draws the cursor when asked. Resizing is separate (ResizeToWidth).
// Throws Error for a region that shows nothing of the screen and for a
// screen that is not there. All screens: their bounding rectangle, black
// where no screen is. A zone to choose (Select): every screen frozen at
// once, *frozenAt (when given) telling where the picture lies.
std::unique_ptr<Bitmap> GrabForRequest(ScreenSource& screen, Pause& pause, const CaptureRequest& request,
                                       Rect* frozenAt = nullptr);

// The zones of option (--hide, --pixelate) laid on a capture of width ×
// height pixels, each clipped to it. A zone that covers none of the capture
// is a mistake that would share what the user meant to hide: Error, naming
// it. A zone cut by the capture's edge is noted in notes (French, one line
// each).
std::vector<Rect> ZonesOnCapture(const std::vector<Rect>& zones, int width, int height,
                                 std::vector<std::string>& notes, const std::string& option = "--hide");

// The on-the-fly resize: to that width, the height in proportion (MulDiv),
// with the program's resampler. Throws Error when the height comes to 0.
void ResizeToWidth(Bitmap& bitmap, int width);

// The complete file: JPEG and BMP as the save command writes them, PNG
// through the quick writer at pngLevel (the 8-bit variant reduced to the
// halftone palette). A BMP's pieces are the picture's own rows: the picture
// must outlive the result.
EncodedFile EncodeImage(const Bitmap& picture, ImageFormat format, int jpegQuality,
                        int pngLevel = kDefaultQuickPngLevel);

// Creates the first free name folder/name_NNN.ext from 001 on and writes the
// picture there; never replaces a file (a name that appears meanwhile is
// skipped), and the name appears only with the complete file. Returns the
// path. Throws Error naming the file.
std::string WriteNumbered(const EncodedFile& file, const std::string& folder,
                          const std::string& name, ImageFormat format);


// The Pictures folder named in the text of an xdg-user-dirs file
// (user-dirs.dirs): the last XDG_PICTURES_DIR="..." line, "$HOME" at its
// start only, backslash escapes; nothing else of the shell is read.
// nullopt when the text names none, or a value that is relative or holds a
// control character.
std::optional<std::string> PicturesDirFromUserDirs(std::string_view text, const std::string& home);
// The user's Pictures folder: from $XDG_CONFIG_HOME/user-dirs.dirs (default
// ~/.config), else ~/Pictures. A file that cannot be read counts as none.
std::string PicturesFolder();
// "Capture_2026-12-15_09-30-12.png", "-1", "-2"... before the extension
// from number 1 on.
std::string DatedName(const std::tm& when, int number, ImageFormat format);
// Writes the file in folder under the first dated name that no file has;
// never replaces a file, and the name appears only with the complete file.
// Returns the path; throws Error naming the file.
std::string WriteDated(const EncodedFile& file, const std::string& folder, const std::tm& when,
                       ImageFormat format);

// Everything to standard output (or another descriptor); throws Error.
void WriteAllToFd(int fd, const std::vector<ByteSpan>& parts);

} // namespace ekx
