// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/CommandLine.h"
#include "core/app/WorkingDir.h"

#include "core/app/CommandLineCapture.h"
#include "app/GuiLoader.h"
#include "core/app/NotificationRequest.h"
#include "core/capture/ScreenChoice.h"
#include "core/Bmp.h"
#include "core/Errors.h"
#include "core/FileIO.h"
#include "core/HideZone.h"
#include "core/UniqueFd.h"
#include "core/platform/PictureScreenSource.h"
#include "core/platform/Session.h"
#include "platform/wayland/WaylandRoute.h"
#include "platform/wlroots/WlCopy.h"
#include "platform/x11/ClipboardServer.h"
#include "platform/x11/XcbScreenSource.h"
#include "core/settings/IniFile.h"
#include "core/text/TextRecognition.h"

#include <QCommandLineParser>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <filesystem>
#include <new>
#include <optional>
#include <thread>
#include <unistd.h>

#ifndef EKRANIX_VERSION
#define EKRANIX_VERSION "?"
#endif

namespace ekx {

namespace {

const char* const kHelp = R"(Utilisation : ekranix [OPTION...]
             ekranix FICHIER

Sans option, ouvre la fenêtre d'Ekranix. Avec une capture, capture sans
afficher de fenêtre, enregistre ou copie le résultat, puis s'arrête. Avec
un FICHIER (image PNG, JPEG ou BMP), l'ouvre dans la fenêtre pour
l'annoter ; de plusieurs fichiers, le premier seulement.

Capture (une seule) :
  -f, --fullscreen        l'écran principal
  -a, --activewindow      la fenêtre active, cadre compris
  -r, --region X,Y,L,H    ce rectangle de l'écran (largeur et hauteur
                          d'au moins 1 pixel), aussi écrit LxH+X+Y
  -s, --select            une zone choisie à la souris sur l'écran figé
                          (Échap annule)
      --screen NOM|N      l'écran de ce nom (sortie RandR ou Wayland)
                          ou de ce numéro, comme les liste --list-screens
      --all-screens       tout le bureau, tous les écrans ensemble (noir
                          entre les écrans)
      --list-screens      afficher les écrans (numéro, nom, LxH+X+Y, et
                          « principal » pour l'écran principal) et s'arrêter

Avant et pendant la capture :
  -d, --delay SECONDES    attendre avant de capturer, de 0 à 20 secondes
  -p, --pointer           dessiner le pointeur de la souris
  -w, --width N           redimensionner à N pixels de large, la hauteur
                          en proportion
      --hide X,Y,L,H      remplir de noir ce rectangle de la capture, en
                          pixels de la capture avant -w, aussi écrit
                          LxH+X+Y ; se répète
      --text              reconnaître le texte de la capture (français,
                          anglais) et l'afficher sur la sortie standard à
                          la place des chemins ; avec -c, le copier dans le
                          presse-papiers à la place de l'image

Destination (sans aucune : le dossier des images, voir plus bas) :
  -o, --output FICHIER    enregistrer dans FICHIER (remplacé s'il
                          existe), au format de son extension : .png,
                          .jpg, .jpeg ou .bmp ; « - » écrit du PNG sur la
                          sortie standard
      --png8              PNG en 256 couleurs (palette 8 bits)
      --png-level N       compression PNG de 0 (aucune, la plus rapide) à
                          12 (la plus forte, la plus lente) ; 6 par défaut
  -q, --quality N         qualité JPEG de 1 à 100 (par défaut : celle
                          des réglages)
      --folder DOSSIER    enregistrer sous un nom numéroté dans DOSSIER
      --name BASE         (créé s'il n'existe pas), au format des
                          réglages : BASE_001.png, BASE_002.png... sans
                          jamais remplacer un fichier
  -c, --clipboard         copier dans le presse-papiers
  -e, --edit              ouvrir la capture dans la fenêtre pour l'annoter
      --no-notify         pas de notification du bureau une fois la
                          capture enregistrée ou copiée

  -h, --help              afficher cette aide
  -v, --version           afficher la version

Sans destination, la capture s'enregistre dans le dossier des images
(XDG_PICTURES_DIR de ~/.config/user-dirs.dirs, sinon ~/Pictures) sous
un nom daté, Capture_AAAA-MM-JJ_HH-MM-SS.png, au format des réglages,
sans jamais remplacer un fichier (-1, -2... si le nom est pris).

Le chemin de chaque fichier écrit s'affiche sur la sortie standard (sauf
avec « -o - »), une ligne par fichier ; un nom qui contient un saut de
ligne ou un autre caractère de contrôle s'affiche sous la forme $'...'
du shell. Chaque option à valeur ne se donne qu'une fois, sauf --hide.

Une fois la capture enregistrée ou copiée (sans -e), le bureau l'annonce
par une notification, avec une vignette, et des boutons pour ouvrir le
fichier ou le montrer dans son dossier quand il les permet ; rien quand
aucun service de notification ne répond ni sans bus de session.

Sous Wayland, l'écran se lit par le portail de bureau. Sur KDE Plasma, il
se lit par l'interface de capture de KWin (org.kde.KWin.ScreenShot2)
quand KWin la permet au programme installé, que nomme son entrée de menu
(le portail sinon, par exemple pour une copie non installée) : -a y prend
la fenêtre active avec son cadre, et le pointeur n'y figure qu'avec -p.
Sur sway et les autres bureaux wlroots, l'écran se lit directement par
grim quand il est installé et que le compositeur l'accepte. Les écrans
sont les sorties du compositeur (la première est l'écran principal),
placées dans son image de toutes les sorties ; sur sway, -a prend la
fenêtre active que sway indique.
--list-screens ne prend aucune image. Le fichier que le portail écrit pour
la capture est effacé une fois lu.

Code de sortie : 0 si tout a réussi ; 1 pour une erreur d'utilisation, une
sélection annulée, une capture annulée ou refusée dans le portail ; 2 si la
capture ou l'écriture a échoué, ou si le FICHIER n'a pas pu être lu.
)";

// One line on standard error, the program's name first; a name with a
// line break in it must not split it.
int Fail(int status, const std::string& text)
{
    std::fprintf(stderr, "ekranix : %s\n", OneLine(text).c_str());
    return status;
}

// A text of our own in several lines (a portal's refusal, then how to allow
// again), each line as Fail writes one.
int FailLines(int status, const std::string& text)
{
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        Fail(status, text.substr(start, end - start));
    return Fail(status, text.substr(start));
}

// A command written wrong: said as every failure is, with its own status.
Error UsageError(const std::string& text) { return Error(text, Error::Usage); }

// What could not be done as asked, while the capture goes on.
void Note(const std::string& text) { std::fprintf(stderr, "ekranix : %s\n", OneLine(text).c_str()); }

// Whether the desktop portal was asked for the screen (see RunCommandLine).
bool portalAsked = false;

// The arguments go through the parser as Latin-1, one character per byte,
// and come back out as the very same bytes: file names on Linux are bytes,
// and one that is not valid UTF-8 must still name that file.
QString FromArgument(const char* arg) { return QString::fromLatin1(arg); }
std::string Bytes(const QString& s) { return s.toLatin1().toStdString(); }

using ekx::Quoted;
std::string Quoted(const QString& s) { return Quoted(Bytes(s)); }

// Standard output once everything is printed: a path that could not be
// written is a failure (a full disk, a closed pipe), never a silent success.
int FinishOutput(int status)
{
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return status;
    const int err = errno ? errno : EIO;
    return Fail(2, std::string("impossible d'écrire sur la sortie standard : ") + std::strerror(err) + ".");
}

// Blocking pauses without any window to flush.
class SleepPause : public Pause {
public:
    void pause(int milliseconds) override { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
};

// What the parsed options turn into, checked before anything is captured.
struct Plan {
    CaptureRequest request;
    ImageFormat outputFormat = ImageFormat::Png; // for request.output
    ImageFormat folderFormat = ImageFormat::Png; // for request.folder
    int quality = 100;
    int pngLevel = kDefaultQuickPngLevel;
    bool listScreens = false;
    bool notify = true; // a notification once the capture is written or copied
    std::string openFile; // "ekranix FICHIER": that picture in the window
};

// The options, in the order the parser reports them; a valued option takes
// one value.
struct OptionRow {
    const char* shortName; // nullptr: long name only
    const char* name;
    const char* valueName; // nullptr: a flag
    bool repeats = false;  // a value option that may come several times
};

const OptionRow kOptions[] = {
    {"f", "fullscreen", nullptr}, {"a", "activewindow", nullptr}, {"r", "region", "X,Y,L,H"},
    {"s", "select", nullptr},     {nullptr, "screen", "NOM|N"},  {nullptr, "all-screens", nullptr},
    {nullptr, "list-screens", nullptr}, {"d", "delay", "SECONDES"}, {"p", "pointer", nullptr},
    {"w", "width", "N"},          {"o", "output", "FICHIER"},    {nullptr, "png8", nullptr},
    {nullptr, "png-level", "N"},  {"q", "quality", "N"},         {nullptr, "folder", "DOSSIER"},
    {nullptr, "name", "BASE"},    {"c", "clipboard", nullptr},   {"e", "edit", nullptr},
    {nullptr, "no-notify", nullptr}, {nullptr, "hide", "X,Y,L,H", true}, {nullptr, "text", nullptr},
    {"h", "help", nullptr},       {"v", "version", nullptr},
};

// The capture each option asks for; one of them, exactly.
const std::pair<const char*, CaptureKind> kCaptureOptions[] = {
    {"fullscreen", CaptureKind::Desktop}, {"activewindow", CaptureKind::ActiveWindow},
    {"region", CaptureKind::Region},      {"select", CaptureKind::Select},
    {"screen", CaptureKind::Screen},      {"all-screens", CaptureKind::AllScreens},
};

// The whole numbers, checked against their limits in this order.
struct NumberOption {
    const char* name;
    int min, max;
    const char* invalid; // the message: invalid, the value quoted, then limits
    const char* limits;
    void (*set)(CaptureRequest&, int);
};

const NumberOption kNumberOptions[] = {
    {"delay", 0, kMaxDelaySeconds, "délai invalide ", " : un nombre entier de secondes de 0 à 20.",
     [](CaptureRequest& r, int v) { r.delaySeconds = v; }},
    {"width", 1, kMaxCoordinate, "largeur invalide ", " : un nombre de pixels de 1 à 32767.",
     [](CaptureRequest& r, int v) { r.width = v; }},
    {"quality", 1, 100, "qualité JPEG invalide ", " : un nombre de 1 à 100.",
     [](CaptureRequest& r, int v) { r.quality = v; }},
    {"png-level", kMinQuickPngLevel, kMaxQuickPngLevel, "niveau de compression PNG invalide ",
     " : un nombre de 0 à 12.", [](CaptureRequest& r, int v) { r.pngLevel = v; }},
};

// The parser's own refusals, help, version, repeated values and file
// arguments. Returns the exit status when the program is done (help,
// version); nothing when the options go on to be read (or plan.openFile is
// set).
std::optional<int> ParseArguments(int argc, char** argv, QCommandLineParser& parser, Plan& plan)
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << FromArgument(argv[i]);
    std::vector<QCommandLineOption> options;
    for (const OptionRow& o : kOptions) {
        QStringList names;
        if (o.shortName)
            names << QString::fromLatin1(o.shortName);
        names << QString::fromLatin1(o.name);
        options.emplace_back(names, QString(), o.valueName ? QString::fromLatin1(o.valueName) : QString());
    }
    parser.addOptions({options.begin(), options.end()});

    if (!parser.parse(args)) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            const QString dashes = unknown.first().size() == 1 ? "-" : "--";
            throw UsageError("option inconnue " + Quoted(dashes + unknown.first()) + " (voir ekranix --help).");
        }
        // The only other failure: an option that takes a value came last.
        const QString text = parser.errorText();
        const qsizetype open = text.indexOf('\''), close = text.lastIndexOf('\'');
        const QString option = open >= 0 && close > open ? text.mid(open + 1, close - open - 1) : text;
        throw UsageError("valeur manquante après " + Quoted(option) + ".");
    }
    if (parser.isSet("help")) {
        std::fputs(kHelp, stdout);
        return FinishOutput(0);
    }
    if (parser.isSet("version")) {
        std::printf("Ekranix %s\n", EKRANIX_VERSION);
        return FinishOutput(0);
    }
    // One value each: of two, which one was meant?
    for (std::size_t i = 0; i < options.size(); ++i)
        if (const QCommandLineOption& option = options[i];
            !option.valueName().isEmpty() && !kOptions[i].repeats && parser.values(option).size() > 1) {
            QString names;
            for (const QString& n : option.names())
                names += (names.isEmpty() ? "" : ", ") + QString(n.size() == 1 ? "-" : "--") + n;
            throw UsageError("option " + Quoted(names) + " donnée plusieurs fois : elle ne prend qu'une valeur.");
        }
    if (const QStringList files = parser.positionalArguments(); !files.isEmpty()) {
        // Picture files alone: the first opened in the window, to annotate
        // (a file manager may hand over several at once). One window, one picture.
        if (parser.optionNames().isEmpty()) {
            plan.openFile = Bytes(files.first());
            if (plan.openFile.empty())
                throw UsageError("nom de fichier vide (voir ekranix --help).");
            if (files.size() > 1)
                Note(std::to_string(files.size()) + " fichiers donnés : seul le premier, " + Quoted(files.first())
                     + ", est ouvert.");
            return std::nullopt;
        }
        throw UsageError("argument inattendu " + Quoted(files.size() == 1 ? files.first() : files.at(1))
                         + " (voir ekranix --help).");
    }
    return std::nullopt;
}

// Which capture, of what, after what delay.
void ParseCapture(const QCommandLineParser& parser, CaptureRequest& r)
{
    int kinds = 0;
    for (const auto& [name, kind] : kCaptureOptions)
        if (parser.isSet(name))
            ++kinds, r.kind = kind;
    if (kinds == 0)
        throw UsageError("indiquez une capture : -f, -a, -r, -s, --screen ou --all-screens (voir ekranix --help).");
    if (kinds > 1)
        throw UsageError("une seule capture à la fois : -f, -a, -r, -s, --screen ou --all-screens.");
    if (parser.isSet("screen")) {
        r.screen = Bytes(parser.value("screen"));
        if (r.screen.empty())
            throw UsageError("nom d'écran vide après --screen (voir ekranix --list-screens).");
    }
    if (parser.isSet("region")) {
        const QString text = parser.value("region");
        const auto rect = ParseRegion(Bytes(text));
        if (!rect)
            throw UsageError("rectangle invalide " + Quoted(text)
                             + " : X,Y,LARGEUR,HAUTEUR ou LARGEURxHAUTEUR+X+Y attendu, en pixels, "
                               "largeur et hauteur d'au moins 1.");
        r.region = *rect;
    }
    r.pointer = parser.isSet("pointer");
    for (const NumberOption& o : kNumberOptions) {
        if (!parser.isSet(o.name))
            continue;
        const QString text = parser.value(o.name);
        const auto value = ParseIntInRange(Bytes(text), o.min, o.max);
        if (!value)
            throw UsageError(o.invalid + Quoted(text) + o.limits);
        o.set(r, *value);
    }
}

// Where the picture goes: a file, numbered names in a folder, the
// clipboard, the window, else the Pictures folder.
void ParseDestinations(const QCommandLineParser& parser, Plan& plan)
{
    CaptureRequest& r = plan.request;
    r.png8 = parser.isSet("png8");
    if (parser.isSet("output")) {
        r.output = Bytes(parser.value("output"));
        if (r.output.empty())
            throw UsageError("nom de fichier vide après -o.");
        if (r.output == "-") {
            plan.outputFormat = ImageFormat::Png;
        } else {
            const auto format = FormatOfFile(r.output);
            if (!format)
                throw UsageError("format inconnu pour " + Quoted(parser.value("output"))
                                 + " : l'extension doit être .png, .jpg, .jpeg ou .bmp.");
            plan.outputFormat = *format;
        }
    }
    if (parser.isSet("folder") != parser.isSet("name"))
        throw UsageError("--folder et --name vont ensemble : le dossier et la base des noms numérotés.");
    if (parser.isSet("folder")) {
        r.folder = Bytes(parser.value("folder"));
        r.name = Bytes(parser.value("name"));
        if (r.folder.empty())
            throw UsageError("dossier vide après --folder.");
        // The base is a file name, never a way out of the folder.
        if (r.name.empty() || r.name.find('/') != std::string::npos || r.name == "." || r.name == "..")
            throw UsageError("nom de base invalide " + Quoted(parser.value("name"))
                             + " : un nom de fichier non vide, sans « / ».");
    }
    r.clipboard = parser.isSet("clipboard");
    r.edit = parser.isSet("edit");
    plan.notify = !parser.isSet("no-notify");
    for (const QString& value : parser.values("hide")) {
        const auto zone = ParseZone(Bytes(value));
        if (!zone)
            throw UsageError("zone invalide " + Quoted(value)
                             + " après --hide : X,Y,LARGEUR,HAUTEUR ou LARGEURxHAUTEUR+X+Y attendu, en "
                               "pixels de la capture, largeur et hauteur d'au moins 1.");
        r.hide.push_back(*zone);
    }
    r.text = parser.isSet("text");
    if (r.text && r.output == "-")
        throw UsageError("--text et -o - écrivent tous deux sur la sortie standard : donnez un fichier à -o.");
    // No destination: the Pictures folder, as a key bound to the capture wants;
    // the text alone needs none.
    r.pictures = r.output.empty() && r.folder.empty() && !r.clipboard && !r.edit && !r.text;
}

// The settings file gives the format of numbered names and the default
// quality; --png8 and --png-level need a PNG to apply to.
void ParseFormats(Plan& plan)
{
    const CaptureRequest& r = plan.request;
    StoredOptions stored;
    const bool jpegOut = !r.output.empty() && plan.outputFormat == ImageFormat::Jpeg;
    const bool named = !r.folder.empty() || r.pictures; // names of ours, in the settings' format
    if (named || (!r.quality && jpegOut))
        stored = ReadStoredOptions(IniFile(SettingsFilePath()));
    if (named) {
        const auto format = StoredFormat(stored);
        if (!format)
            throw Error("aucun format d'enregistrement n'est choisi dans les réglages ("
                        + QuotedName(SettingsFilePath())
                        + ") : choisissez-en un dans la fenêtre des réglages, ou utilisez -o.");
        plan.folderFormat = *format;
    }
    plan.quality = r.quality ? *r.quality : std::clamp(stored.jpg_compression, 1, 100);

    if (r.png8) {
        const bool pngOut = !r.output.empty() && plan.outputFormat == ImageFormat::Png;
        const bool pngFolder = named && plan.folderFormat != ImageFormat::Jpeg
            && plan.folderFormat != ImageFormat::Bmp;
        if (!pngOut && !pngFolder)
            throw UsageError("--png8 ne s'applique qu'à une sortie PNG.");
        if (pngOut)
            plan.outputFormat = ImageFormat::Png8;
        if (pngFolder)
            plan.folderFormat = ImageFormat::Png8;
    }
    if (r.pngLevel) {
        auto isPng = [](ImageFormat f) { return f == ImageFormat::Png || f == ImageFormat::Png8; };
        if (!(!r.output.empty() && isPng(plan.outputFormat)) && !(named && isPng(plan.folderFormat)))
            throw UsageError("--png-level ne s'applique qu'à une sortie PNG.");
        plan.pngLevel = *r.pngLevel;
    }
}

// Parses argv into plan. Returns the exit status when the program is done
// (help, version), nothing when the capture may go on; a command written
// wrong throws the usage Error.
std::optional<int> Parse(int argc, char** argv, Plan& plan)
{
    QCommandLineParser parser;
    if (const auto status = ParseArguments(argc, argv, parser, plan); status || !plan.openFile.empty())
        return status;
    if (parser.isSet("list-screens")) {
        plan.listScreens = true;
        return std::nullopt;
    }
    ParseCapture(parser, plan.request);
    ParseDestinations(parser, plan);
    ParseFormats(plan);
    return std::nullopt;
}

std::string DisplayName()
{
    const char* d = std::getenv("DISPLAY");
    return d && *d ? d : "";
}

// The request as the helper's standard input: a memory file, so that nobody
// waits for the other to read it; none when there is nothing to tell or no
// file could be made.
UniqueFd NotificationRequestFile(const std::vector<std::string>& files, bool copied, const Bitmap& picture)
{
    NotificationRequest request;
    std::string cwd;
    {
        std::error_code ec;
        cwd = std::filesystem::current_path(ec).string();
    }
    for (const std::string& f : files) {
        if (f.empty() || (f.front() != '/' && cwd.empty()))
            continue; // the caller's folder is gone: no path to give
        const std::string path = AbsolutePathFrom(f, cwd);
        if (path.front() == '/' && path.size() <= kMaxNotifiedPath && request.files.size() < kMaxNotifiedFiles)
            request.files.push_back(path);
    }
    request.copied = copied;
    if (request.files.empty() && !copied)
        return {};
    MakeThumbnail(picture, kThumbnailSide, request);
    const std::vector<std::uint8_t> bytes = EncodeNotificationRequest(request);
    UniqueFd fd(::memfd_create("ekranix-notification", MFD_CLOEXEC));
    if (!fd)
        return {};
    if (!WriteAll(fd.get(), bytes.data(), bytes.size()) || ::lseek(fd.get(), 0, SEEK_SET) != 0)
        return {};
    return fd;
}

// The helper started with request as its standard input (closed here).
void StartNotificationHelper(UniqueFd request, const std::string& bus)
{
    const int fd = request.get();

    // Everything the child needs is prepared before it exists: the
    // windows' module may have threads here, so between fork and exec
    // only async-signal-safe calls. The bus found through
    // $XDG_RUNTIME_DIR/bus is named to the helper, which then never looks
    // for one itself.
    const std::string program = ExecutablePath();
    std::vector<std::string> envText;
    for (char** e = environ; *e; ++e)
        if (std::strncmp(*e, "DBUS_SESSION_BUS_ADDRESS=", 25) != 0)
            envText.emplace_back(*e);
    envText.push_back("DBUS_SESSION_BUS_ADDRESS=" + bus);
    std::vector<char*> envp;
    for (std::string& e : envText)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(kNotificationHelperOption), nullptr};
    std::fflush(stdout);
    std::fflush(stderr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Its own session, and a grandchild so that nobody has to wait for it.
        ::setsid();
        if (::fork() != 0)
            ::_exit(0);
        // Nothing of ours stays open or busy: a script reading our output
        // sees its end, the caller's folder can be unmounted.
        if (::chdir("/") != 0)
            ::_exit(127);
        if (fd != 0 && ::dup2(fd, 0) < 0)
            ::_exit(127);
        ::fcntl(0, F_SETFD, 0);
        const int null = ::open("/dev/null", O_RDWR);
        if (null >= 0 && null != 1)
            ::dup2(null, 1);
        if (null >= 0 && null != 2)
            ::dup2(null, 2);
        ::close_range(3, ~0U, 0);
        ::execve(program.c_str(), argv.data(), envp.data());
        ::_exit(127);
    }
    request.reset();
    if (pid > 0) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }
}

// The desktop's notification of what was written or copied, shown by a
// helper of ours (a fresh run of this executable, from "/", holding only
// a thumbnail and the absolute paths) so that neither a script nor the
// key's launcher ever waits on the notification server. Nothing at all
// without a session bus: starting one would leave a bus and a
// notification daemon behind us.
void NotifyDesktop(const std::vector<std::string>& files, bool copied, const Bitmap& picture)
{
    const auto bus = SessionBusAddress();
    if (!bus)
        return;
    if (UniqueFd request = NotificationRequestFile(files, copied, picture))
        StartNotificationHelper(std::move(request), *bus);
}

// "ekranix FICHIER": the file read here (a link is followed, a FIFO does
// not block us), decoded and shown by the windows' module.
int OpenPictureFile(int argc, char** argv, const std::string& path)
{
    std::vector<std::uint8_t> bytes;
    {
        const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
        if (!fd)
            return Fail(2, "impossible d'ouvrir " + Quoted(path) + " : " + std::strerror(errno) + ".");
        bytes = ReadWholeFd(fd.get(), QuotedName(path));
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
    if (!fs::is_directory(pictures, ec) && ::mkdir(pictures.c_str(), 0777) != 0 && errno != EEXIST)
        throw Error("impossible de créer le dossier des images " + Quoted(pictures) + " : " + std::strerror(errno)
                    + ".");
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
RecognizedText ReadCaptureText(const Bitmap& picture)
{
    RecognizedText text = RecognizeText(picture, kScreenDotsPerInch);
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

int Run(int argc, char** argv, const Plan& plan)
{
    if (!plan.openFile.empty())
        return OpenPictureFile(argc, argv, plan.openFile);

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
    std::vector<std::string> notes;
    std::vector<Rect> hidden;
    try {
        hidden = ZonesOnCapture(r.hide, picture->width(), picture->height(), notes);
    } catch (const Error& e) {
        throw UsageError(e.what());
    }
    for (const std::string& note : notes)
        Note(note);
    for (const Rect& zone : hidden)
        HideZone(*picture, zone, HideKind::Black);
    if (r.width > 0)
        ResizeToWidth(*picture, r.width);
    const RecognizedText text = r.text ? ReadCaptureText(*picture) : RecognizedText{};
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
    if (r.clipboard && r.text && text.lines > 0) // nothing read: the clipboard is left alone
        CopyText(text.text);
    if (copyPicture)
        CopyPicture(*picture, plan.quality);
    if (plan.notify && !r.edit && (!written.empty() || copyPicture))
        NotifyDesktop(written, copyPicture, *picture);

    if (r.edit) {
        return gui->runWindow(picture.get()).exitStatus;
    }
    return 0;
}

} // namespace

namespace {

int RunCommandLineOnce(int argc, char** argv);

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

namespace {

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

int NotificationHelperMain(int argc, char** argv)
{
    try {
        std::vector<std::uint8_t> request = ReadWholeFd(0, "notification", 1024 * 1024);
        if (const UniqueFd null(::open("/dev/null", O_RDONLY | O_CLOEXEC)); null)
            ::dup2(null.get(), 0);
        LoadedGui gui(argc, argv);
        gui->notify(request);
        // Nothing to keep or write: ended at once. QtDBus's own clean-up at
        // exit can wait forever for a bus that went away meanwhile.
        ::_exit(0);
    } catch (...) {
        // A notification is a courtesy: nobody is there to be told it failed.
    }
    return 0;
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
