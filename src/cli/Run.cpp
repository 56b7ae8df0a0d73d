// SPDX-License-Identifier: GPL-3.0-or-later
// The scripted capture: the screen of the session's route, the zones
// hidden, the picture resized, written, copied, its text read, the desktop
// told.
#include "cli/CommandLine.h"

#include "app/GuiLoader.h"
#include "cli/NotifyStart.h"
#include "cli/Options.h"
#include "cli/Output.h"
#include "core/Errors.h"
#include "core/FileIO.h"
#include "core/HideZone.h"
#include "core/Quoted.h"
#include "core/UniqueFd.h"
#include "core/app/CommandLineCapture.h"
#include "core/app/PictureFile.h"
#include "core/app/WorkingDir.h"
#include "core/capture/ScreenChoice.h"
#include "core/platform/PictureScreenSource.h"
#include "core/platform/Session.h"
#include "core/text/TextRecognition.h"
#include "platform/linux/DetachedProcess.h"
#include "platform/wayland/WaylandRoute.h"
#include "platform/wlroots/WlCopy.h"
#include "platform/x11/ClipboardServer.h"
#include "platform/x11/XcbScreenSource.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <new>
#include <optional>
#include <thread>

#include <fcntl.h>
#include <unistd.h>

namespace ekx {

namespace {

// Whether the desktop portal was asked for the screen (see RunCommandLine).
bool portalAsked = false;

// Blocking pauses without any window to flush.
class SleepPause : public Pause {
public:
    void pause(int milliseconds) override { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
};

std::string DisplayName()
{
    const char* d = std::getenv("DISPLAY");
    return d && *d ? d : "";
}

// The bytes of a picture file given on the command line (a link is
// followed, a FIFO does not block us). Throws Error naming it.
std::vector<std::uint8_t> ReadGivenFile(const std::string& path)
{
    const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!fd)
        throw Error("impossible d'ouvrir " + Quoted(path) + " : " + std::strerror(errno) + ".");
    return ReadWholeFd(fd.get(), QuotedName(path));
}

// "ekranix FICHIER": the file read here (a link is followed, a FIFO does
// not block us), decoded and shown by the windows' module.
int OpenPictureFile(int argc, char** argv, const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    try {
        bytes = ReadGivenFile(path);
    } catch (const Error& e) {
        return Fail(2, e.what());
    }
    LoadedGui gui(argc, argv);
    const GuiOutcome opened = gui->openFile(&bytes, QuotedName(path));
    if (opened.status != GuiOutcome::Done)
        return Fail(2, opened.message);
    return opened.exitStatus;
}

// A folder that is not there fails now, not after the delay. The Pictures
// folder is made when it is missing, as the desktop would have made it; not
// its parents, which would be a mistake somewhere. Returns where it is.
std::string CheckDestinations(const CaptureRequest& r)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // Made when missing, parents included, as the Pictures folder is.
    if (!r.folder.empty() && !fs::is_directory(r.folder, ec)) {
        if (!fs::create_directories(r.folder, ec) && !fs::is_directory(r.folder))
            throw Error("impossible de créer le dossier " + Quoted(r.folder) + " : "
                        + (ec ? ec.message() : std::string("un fichier porte ce nom")) + ".");
    }
    if (!r.output.empty() && r.output != "-") {
        const fs::path parent = fs::path(r.output).parent_path();
        if (!parent.empty() && !fs::is_directory(parent, ec))
            throw Error("impossible d'écrire " + Quoted(r.output) + " : le dossier " + Quoted(parent.string())
                        + " n'existe pas.");
    }
    if (!r.pictures)
        return {};
    const std::string pictures = PicturesFolder();
    if (!fs::is_directory(pictures, ec) && !fs::create_directory(pictures, ec) && ec && ec != std::errc::file_exists)
        throw Error("impossible de créer le dossier des images " + Quoted(pictures) + " : "
                    + std::strerror(ec.value()) + ".");
    if (!fs::is_directory(pictures, ec))
        throw Error("le dossier des images " + Quoted(pictures) + " n'est pas un dossier.");
    return pictures;
}

// The Wayland route: KWin's own interface where KWin answers on the bus
// (Plasma: the active window, the pointer only when asked), grim on
// wlroots desktops, else the portal's picture (Wayland lets no program read
// the screen itself, and an X11 grab of the session's Xwayland is black),
// the portal through the window module.
std::unique_ptr<ScreenSource> OpenWaylandScreen(LoadedGui& gui, const CaptureRequest& r)
{
    PictureScreenSource::TakeWithScreens portal = [&gui, &r](std::vector<ScreenOutput>& screens) {
        Bitmap grabbed;
        std::vector<ScreenOutput> logical;
        portalAsked = true;
        ThrowIfNotDone(gui->portalGrab(r.kind == CaptureKind::Select || r.edit, &grabbed, &logical));
        // The picture covers every output, at the scale of the finest.
        screens = ScreensInPicture(logical, {grabbed.width(), grabbed.height()});
        return grabbed;
    };
    PictureScreenSource::Layout layout = [&gui] {
        // The outputs themselves: listing them or checking a name asks
        // the portal nothing.
        std::vector<ScreenOutput> logical;
        std::vector<double> scales;
        gui->screenLayout(&logical, &scales);
        return ScreensInLayout(logical, scales);
    };
    return OpenWaylandSource(ChooseWaylandReader(), std::move(portal), r.pointer, std::move(layout),
                             [](const std::string& why) {
                                 Note("KWin refuse la capture (" + why + ") : passage par le portail de bureau.");
                             });
}

// The screen source of the route chosen for the session: the one place the
// command line builds one.
std::unique_ptr<ScreenSource> OpenScreen(LoadedGui& gui, const CaptureRequest& r)
{
    switch (ChooseScreenRoute()) {
    case ScreenRoute::Wayland:
        return OpenWaylandScreen(gui, r);
    case ScreenRoute::X11:
        break;
    }
    auto screen = XcbScreenSource::open();
    if (!screen) {
        const std::string display = DisplayName();
        throw Error(display.empty() ? "aucun affichage : la variable DISPLAY n'est pas définie."
                                    : "impossible de se connecter à l'affichage " + Quoted(display) + ".");
    }
    return screen;
}

// The rectangle chosen on the frozen picture, cut out of it; nullptr when
// the choice is abandoned.
std::unique_ptr<Bitmap> PickZone(LoadedGui& gui, ScreenSource& screen, const Bitmap& picture, const Rect& pictureAt)
{
    // Where windows are not placed as asked, the overlay's windows lie over
    // the picture grabbed, one per output.
    const Rect desktop = screen.placesOverlay() ? screen.desktopRect() : pictureAt;
    auto zone = std::make_unique<Bitmap>();
    if (gui->pickZone(picture, pictureAt, desktop, zone.get()).status != GuiOutcome::Done)
        return nullptr;
    return zone;
}

// Each file straight from its pieces (the encoder's buffers, a BMP's rows);
// returns the paths written.
std::vector<std::string> WritePicture(const Plan& plan, const Bitmap& picture, const std::string& pictures,
                                      std::time_t grabbedAt)
{
    const CaptureRequest& r = plan.request;
    std::vector<std::string> written;
    if (r.output == "-") {
        WriteAllToFd(1, EncodeImage(picture, plan.outputFormat, plan.quality, plan.pngLevel).parts);
    } else if (!r.output.empty()) {
        WriteFileAtomic(r.output, EncodeImage(picture, plan.outputFormat, plan.quality, plan.pngLevel).parts);
        written.push_back(r.output);
    }
    if (!r.folder.empty())
        written.push_back(WriteNumbered(EncodeImage(picture, plan.folderFormat, plan.quality, plan.pngLevel),
                                        r.folder, r.name, plan.folderFormat));
    if (r.pictures) {
        std::tm local{};
        ::localtime_r(&grabbedAt, &local);
        written.push_back(WriteDated(EncodeImage(picture, plan.folderFormat, plan.quality, plan.pngLevel), pictures,
                                     local, plan.folderFormat));
    }
    return written;
}

// The capture's text; said when there is none.
RecognizedText ReadCaptureText(const Bitmap& picture, const Plan& plan)
{
    if (!plan.languagesNote.empty())
        Note(plan.languagesNote);
    RecognizedText text = RecognizeText(picture, kScreenDotsPerInch, plan.textLanguages);
    if (text.lines == 0)
        Note("aucun texte reconnu dans la capture.");
    return text;
}

// wl-copy, or a helper of ours on X11, keeps serving the copy once we have
// quit. Without a Wayland display, the X11 clipboard of Xwayland, which the
// compositor shares.
void CopyPicture(const Bitmap& picture, int quality)
{
    if (HasWaylandDisplay())
        CopyWithWlCopy(EncodeImage(picture, ImageFormat::Png, quality).bytes(), "image/png");
    else if (!StartClipboardServer(picture, ExecutablePath()))
        throw Error("impossible de copier la capture dans le presse-papiers de l'affichage " + Quoted(DisplayName())
                    + ".");
}

void CopyText(const std::string& text)
{
    if (HasWaylandDisplay())
        CopyWithWlCopy(std::vector<std::uint8_t>(text.begin(), text.end()), "text/plain;charset=utf-8");
    else if (!StartClipboardTextServer(text, ExecutablePath()))
        throw Error("impossible de copier le texte dans le presse-papiers de l'affichage " + Quoted(DisplayName())
                    + ".");
}

// Told before the delay: what the chosen source cannot do.
void NoteLimits(ScreenSource& screen, const CaptureRequest& r)
{
    if (r.kind == CaptureKind::ActiveWindow && !screen.tellsActiveWindow())
        Note("sous Wayland, le bureau ne dit pas aux programmes quelle fenêtre est active : capture de "
             "l'écran entier.");
    if (r.pointer && !screen.drawsPointer())
        Note("sous Wayland, c'est le portail de bureau qui décide si le pointeur figure dans l'image.");
}

// "ekranix FICHIER --text": the picture's text on standard output, or on
// the clipboard with -c (then told by a notification). The picture's pixels
// are the file's, as shown at 100 %.
int ReadFileText(const Plan& plan)
{
    const std::string& path = plan.textFile;
    const Bitmap picture = DecodePictureFile(ReadGivenFile(path), QuotedName(path));
    if (!plan.languagesNote.empty())
        Note(plan.languagesNote);
    const RecognizedText text = RecognizeText(picture, kScreenDotsPerInch, plan.textLanguages);
    if (text.lines == 0)
        Note("aucun texte reconnu dans " + Quoted(path) + ".");
    if (!plan.request.clipboard) {
        std::fputs(text.text.c_str(), stdout);
        return FinishOutput(0);
    }
    if (text.lines == 0)
        return 0;
    CopyText(text.text);
    if (plan.notify)
        NotifyDesktop({}, false, picture, &text);
    return 0;
}

int Run(int argc, char** argv, const Plan& plan)
{
    if (!plan.openFile.empty())
        return OpenPictureFile(argc, argv, plan.openFile);
    if (!plan.textFile.empty())
        return ReadFileText(plan);

    const CaptureRequest& r = plan.request;
    std::string pictures;
    try {
        pictures = CheckDestinations(r);
    } catch (const Error& e) {
        return Fail(2, e.what());
    }

    LoadedGui gui(argc, argv);
    std::unique_ptr<ScreenSource> screen = OpenScreen(gui, r);
    NoteLimits(*screen, r);
    if (plan.listScreens) {
        std::fputs(ScreenListText(screen->layout()).c_str(), stdout);
        return FinishOutput(0);
    }
    // A screen that is not there is a mistake in the command, seen before the delay.
    if (r.kind == CaptureKind::Screen) {
        try {
            ChooseScreen(screen->layout(), r.screen);
        } catch (const Error& e) {
            throw UsageError(e.what());
        }
    }

    SleepPause pause;
    Rect pictureAt;
    std::unique_ptr<Bitmap> picture = GrabForRequest(*screen, pause, r, &pictureAt);
    const std::time_t grabbedAt = std::time(nullptr);
    if (r.kind == CaptureKind::Select && !(picture = PickZone(gui, *screen, *picture, pictureAt)))
        return Fail(1, "sélection annulée : rien n'a été capturé.");
    screen.reset();

    // Hidden before anything leaves the program, the text included, and
    // before the resize: the zones are the captured picture's own pixels, as
    // measured on the screen, and nothing of them is left to be scaled.
    // The black zones first: a mosaic next to one then takes black from it,
    // never what it covered.
    std::vector<std::string> notes;
    std::vector<Rect> hidden, pixelated;
    try {
        hidden = ZonesOnCapture(r.hide, picture->width(), picture->height(), notes);
        pixelated = ZonesOnCapture(r.pixelate, picture->width(), picture->height(), notes, "--pixelate");
    } catch (const Error& e) {
        throw UsageError(e.what());
    }
    for (const std::string& note : notes)
        Note(note);
    for (const Rect& zone : hidden)
        HideZone(*picture, zone, HideKind::Black);
    PixelateZones(*picture, pixelated);
    if (r.width > 0)
        ResizeToWidth(*picture, r.width);
    const RecognizedText text = r.text ? ReadCaptureText(*picture, plan) : RecognizedText{};
    const std::vector<std::string> written = WritePicture(plan, *picture, pictures, grabbedAt);
    // The text on standard output is all there is there (the files are those asked for).
    const bool textOut = r.text && !r.clipboard;
    if (r.output != "-" && !textOut)
        for (const std::string& path : written)
            std::printf("%s\n", QuotedName(path).c_str());
    if (textOut)
        std::fputs(text.text.c_str(), stdout);
    if (const int status = FinishOutput(0); status != 0)
        return status;

    const bool copyPicture = r.clipboard && !r.text;
    const bool copyText = r.clipboard && r.text && text.lines > 0; // nothing read: the clipboard is left alone
    if (copyText)
        CopyText(text.text);
    if (copyPicture)
        CopyPicture(*picture, plan.quality);
    if (plan.notify && !r.edit && (!written.empty() || copyPicture || copyText))
        NotifyDesktop(written, copyPicture, *picture, copyText ? &text : nullptr);

    if (r.edit) {
        return gui->runWindow(picture.get()).exitStatus;
    }
    return 0;
}

// Parsed, then run; every failure said on one line with its status.
int RunCommandLineOnce(int argc, char** argv)
{
    Plan plan;
    try {
        if (const auto status = Parse(argc, argv, plan))
            return *status;
        return Run(argc, argv, plan);
    } catch (const Error& e) {
        // A refusal's second line says how to allow captures again.
        return e.kind() == Error::Cancel ? FailLines(1, e.what()) : Fail(ExitStatus(e.kind()), e.what());
    } catch (const std::bad_alloc&) {
        return Fail(2, OutOfMemoryText("terminer la capture"));
    } catch (const std::exception& e) {
        return Fail(2, e.what());
    }
}

} // namespace

int RunCommandLine(int argc, char** argv)
{
    const int status = RunCommandLineOnce(argc, argv);
    // Once the portal was asked, Qt's D-Bus thread lives until the static
    // destructors at exit and may still read a message after Qt's types are
    // gone, printing a warning of its own. Everything is written and closed
    // by now: the process ends without them.
    if (portalAsked) {
        RemoveWorkingFolder(); // no exit handlers run after this
        std::fflush(stdout);
        std::fflush(stderr);
        ::_exit(status);
    }
    return status;
}

int StartWindowModule(int argc, char** argv)
{
    try {
        LoadedGui gui(argc, argv);
        return gui->runWindow(nullptr).exitStatus;
    } catch (const std::bad_alloc&) {
        return Fail(2, OutOfMemoryText("terminer la capture"));
    } catch (const std::exception& e) {
        return Fail(2, e.what());
    }
}

} // namespace ekx
