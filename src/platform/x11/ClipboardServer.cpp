// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/ClipboardServer.h"

#include "core/app/WorkingDir.h"
#include "core/Bmp.h"
#include "core/Errors.h"
#include "core/FileIO.h"
#include "core/UniqueFd.h"
#include "core/output/ClipboardRequests.h"
#include "core/output/QuickPng.h"
#include "platform/x11/XcbReply.h"

#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace ekx {

namespace {

// The first bytes of a helper's file that holds text (a BMP starts "BM").
constexpr const char* kTextFileMagic = "ekranix-text\n";

using xcb::Atom;
using xcb::Reply;

struct Connection {
    xcb_connection_t* c = nullptr;
    explicit Connection(const char* display)
    {
        c = xcb_connect(display, nullptr);
        if (c && xcb_connection_has_error(c)) {
            xcb_disconnect(c);
            c = nullptr;
        }
    }
    ~Connection()
    {
        if (c)
            xcb_disconnect(c);
    }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
};

xcb_window_t SelectionOwner(xcb_connection_t* c, xcb_atom_t selection)
{
    Reply<xcb_get_selection_owner_reply_t> r(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    return r ? r->owner : XCB_NONE;
}

class Server {
public:
    // A picture, as PNG and BMP; or text, as UTF-8 under the names programs ask for.
    Server(xcb_connection_t* c, const Bitmap& picture, const std::string& text) : c_(c)
    {
        clipboard_ = Atom(c, "CLIPBOARD");
        targets_ = Atom(c, "TARGETS");
        timestampAtom_ = Atom(c, "TIMESTAMP");
        incr_ = Atom(c, "INCR");
        if (!picture.empty()) {
            // The quick writer: only the picture's pixels matter here.
            forms_.push_back(EncodeQuickPng(picture).bytes());
            offers_.push_back({Atom(c, "image/png"), nullptr});
            forms_.push_back(EncodeBmp(picture));
            offers_.push_back({Atom(c, "image/bmp"), nullptr});
        } else {
            forms_.emplace_back(text.begin(), text.end());
            for (const char* type : {"UTF8_STRING", "text/plain;charset=utf-8", "text/plain"})
                offers_.push_back({Atom(c, type), nullptr});
        }
        for (std::size_t i = 0; i < offers_.size(); ++i)
            offers_[i].data = &forms_[std::min(i, forms_.size() - 1)];
        // Room for the request header; big requests raise the limit.
        chunk_ = std::max<std::size_t>(4096, std::size_t(xcb_get_maximum_request_length(c)) * 4 - 64);
        chunk_ = std::min<std::size_t>(chunk_, 1u << 20);
    }

    // Takes the clipboard; false when someone else kept it.
    bool own()
    {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        window_ = xcb_generate_id(c_);
        const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, window_, screen->root, -10, -10, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
        // A real timestamp, as the clipboard's owners must give: that of an
        // empty change to a property of our own window.
        xcb_change_property(c_, XCB_PROP_MODE_APPEND, window_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8, 0, nullptr);
        xcb_flush(c_);
        while (xcb_generic_event_t* e = xcb_wait_for_event(c_)) {
            Reply<xcb_generic_event_t> event(e);
            if ((e->response_type & 0x7f) == XCB_PROPERTY_NOTIFY) {
                auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
                if (p->window == window_) {
                    time_ = p->time;
                    break;
                }
            }
        }
        if (time_ == XCB_CURRENT_TIME)
            return false;
        xcb_set_selection_owner(c_, window_, clipboard_, time_);
        if (SelectionOwner(c_, clipboard_) != window_)
            return false;
        requests_ = std::make_unique<ClipboardRequests>(ClipboardAtoms{clipboard_, targets_, timestampAtom_, incr_},
                                                        window_, time_, offers_, chunk_);
        return true;
    }

    int run()
    {
        while (xcb_generic_event_t* e = xcb_wait_for_event(c_)) {
            Reply<xcb_generic_event_t> event(e);
            switch (e->response_type & 0x7f) {
            case XCB_SELECTION_REQUEST: {
                const auto* r = reinterpret_cast<xcb_selection_request_event_t*>(e);
                perform(requests_->request({r->time, r->owner, r->requestor, r->selection, r->target, r->property}));
                break;
            }
            case XCB_SELECTION_CLEAR:
                if (reinterpret_cast<xcb_selection_clear_event_t*>(e)->selection == clipboard_)
                    return 0;
                break;
            case XCB_PROPERTY_NOTIFY: {
                const auto* p = reinterpret_cast<xcb_property_notify_event_t*>(e);
                if (p->state == XCB_PROPERTY_DELETE)
                    perform(requests_->propertyDeleted(p->window, p->atom));
                break;
            }
            default: // errors about requestors that went away, among others
                break;
            }
        }
        return 2;
    }

private:
    void perform(const std::vector<ClipboardAction>& actions)
    {
        for (const ClipboardAction& a : actions) {
            switch (a.kind) {
            case ClipboardAction::ChangeProperty:
                xcb_change_property(c_, XCB_PROP_MODE_REPLACE, a.window, a.property, a.type, a.format, a.units, a.data);
                break;
            case ClipboardAction::WatchRequestor:
            case ClipboardAction::UnwatchRequestor: {
                const std::uint32_t mask = a.kind == ClipboardAction::WatchRequestor ? XCB_EVENT_MASK_PROPERTY_CHANGE
                                                                                     : XCB_EVENT_MASK_NO_EVENT;
                xcb_change_window_attributes(c_, a.window, XCB_CW_EVENT_MASK, &mask);
                break;
            }
            case ClipboardAction::Notify: {
                // SendEvent always copies 32 bytes.
                char buffer[32] = {};
                xcb_selection_notify_event_t ev{};
                ev.response_type = XCB_SELECTION_NOTIFY;
                ev.time = a.request.time;
                ev.requestor = a.request.requestor;
                ev.selection = a.request.selection;
                ev.target = a.request.target;
                ev.property = a.property;
                std::memcpy(buffer, &ev, sizeof ev);
                xcb_send_event(c_, 0, a.request.requestor, XCB_EVENT_MASK_NO_EVENT, buffer);
                break;
            }
            }
        }
        xcb_flush(c_);
    }

    xcb_connection_t* c_;
    std::vector<std::vector<std::uint8_t>> forms_;
    std::vector<ClipboardOffer> offers_;
    xcb_atom_t clipboard_, targets_, timestampAtom_, incr_;
    std::size_t chunk_;
    xcb_window_t window_ = XCB_NONE;
    xcb_timestamp_t time_ = XCB_CURRENT_TIME;
    std::unique_ptr<ClipboardRequests> requests_;
};

void SignalReady(int fd)
{
    if (fd < 0)
        return;
    const char byte = 1;
    while (::write(fd, &byte, 1) < 0 && errno == EINTR) {
    }
    ::close(fd);
}

} // namespace

namespace {

int Serve(const Bitmap& picture, const std::string& text, const char* display, int readyFd)
{
    Connection connection(display);
    if (!connection.c || (picture.empty() && text.empty())) {
        if (readyFd >= 0)
            ::close(readyFd);
        return 1;
    }
    Server server(connection.c, picture, text);
    if (!server.own()) {
        if (readyFd >= 0)
            ::close(readyFd);
        return 1;
    }
    SignalReady(readyFd);
    return server.run();
}

} // namespace

int ServeClipboardImage(const Bitmap& picture, const char* display, int readyFd)
{
    return Serve(picture, {}, display, readyFd);
}

int ServeClipboardText(const std::string& text, const char* display, int readyFd)
{
    return Serve({}, text, display, readyFd);
}

int ServeClipboardImageFile(const std::string& bmpPath, int readyFd)
{
    // Whoever started us may have stopped waiting.
    ::signal(SIGPIPE, SIG_IGN);
    auto giveUp = [&] {
        if (readyFd >= 0)
            ::close(readyFd);
        return 1;
    };
    // Only a file an instance of ours made for us, taken off its folder now;
    // anything else is left as it is.
    UniqueFd fd(TakeClipboardFile(bmpPath));
    if (!fd)
        return giveUp();
    Bitmap picture;
    std::string text;
    try {
        const std::vector<std::uint8_t> bytes = ReadWholeFd(fd.get(), bmpPath);
        fd.reset();
        const std::string_view magic(kTextFileMagic);
        if (bytes.size() > magic.size() && std::equal(magic.begin(), magic.end(), bytes.begin()))
            text.assign(bytes.begin() + magic.size(), bytes.end());
        else
            picture = DecodeBmp(bytes.data(), bytes.size(), bmpPath);
    } catch (const std::exception&) {
        return giveUp();
    }
    return Serve(picture, text, nullptr, readyFd);
}

int ServeClipboardMain(int argc, char** argv)
{
    // We may outlive the caller by hours: never hold its current folder
    // (a USB stick could not be unmounted).
    if (::chdir("/") != 0)
        return 1;
    const auto args = ParseServeClipboardArgs(argc, argv);
    if (!args)
        return 1;
    // The descriptor must be the pipe our caller gave us, nothing else.
    struct stat st {};
    if (args->readyFd >= 0 && (::fstat(args->readyFd, &st) != 0 || !S_ISFIFO(st.st_mode)))
        return 1;
    return ServeClipboardImageFile(args->file, args->readyFd);
}

bool ClipboardManagerRunning(const char* display)
{
    Connection connection(display);
    if (!connection.c)
        return false;
    const xcb_atom_t manager = Atom(connection.c, "CLIPBOARD_MANAGER");
    return manager != XCB_ATOM_NONE && SelectionOwner(connection.c, manager) != XCB_NONE;
}

namespace {

// bytes: a BMP file, or text after kTextFileMagic.
bool StartServer(const std::vector<std::uint8_t>& bytes, const std::string& program)
{
    // Encoded first: the file exists only for as little time as possible.
    // A private file with a name of its own: nobody else can plant or read
    // it; if we are killed meanwhile, the next start removes our folder.
    std::string path = WorkingDir() + kClipboardFilePrefix + "XXXXXX";
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = WriteAll(fd, bytes.data(), bytes.size());
    ::close(fd);
    int ready[2];
    if (!written || ::pipe2(ready, O_CLOEXEC) != 0) {
        DeleteFile(path);
        return false;
    }

    // Everything the child needs is prepared before it exists: between fork
    // and exec only async-signal-safe calls.
    std::string readyArg = "3";
    std::vector<char*> argv{const_cast<char*>(program.c_str()), const_cast<char*>(kServeClipboardOption), path.data(),
                            readyArg.data(), nullptr};
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Its own session, and a grandchild so that nobody has to wait for it.
        ::setsid();
        const pid_t helper = ::fork();
        if (helper != 0)
            ::_exit(helper < 0 ? 1 : 0);
        if (ready[1] == 3)
            ::fcntl(3, F_SETFD, 0);
        else if (::dup2(ready[1], 3) < 0)
            ::_exit(127);
        const int null = ::open("/dev/null", O_RDWR);
        for (int std = 0; std < 3; ++std)
            if (null >= 0 && null != std)
                ::dup2(null, std);
        ::close_range(4, ~0U, 0);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(ready[1]);
    bool ok = false;
    if (pid > 0) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        // The byte arrives once the helper owns the clipboard; the pipe
        // closes without it when the helper gives up or cannot start.
        pollfd p{ready[0], POLLIN, 0};
        int polled;
        while ((polled = ::poll(&p, 1, 10000)) < 0 && errno == EINTR) {
        }
        char byte = 0;
        ok = polled > 0 && ::read(ready[0], &byte, 1) == 1;
    }
    ::close(ready[0]);
    if (!ok)
        DeleteFile(path); // the helper deletes it once read
    return ok;
}

} // namespace

bool StartClipboardServer(const Bitmap& picture, const std::string& program)
{
    return StartServer(EncodeBmp(picture), program);
}

bool StartClipboardTextServer(const std::string& text, const std::string& program)
{
    std::vector<std::uint8_t> bytes(kTextFileMagic, kTextFileMagic + std::strlen(kTextFileMagic));
    bytes.insert(bytes.end(), text.begin(), text.end());
    return StartServer(bytes, program);
}

} // namespace ekx
