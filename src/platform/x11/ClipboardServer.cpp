#include "platform/x11/ClipboardServer.h"

#include "app/WorkingDir.h"
#include "core/Bmp.h"
#include "core/Errors.h"
#include "core/FileIO.h"
#include "output/pngimage.h"

#include <xcb/xcb.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace ekx {

namespace {

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};
template <typename T>
using Reply = std::unique_ptr<T, FreeDeleter>;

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

xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t SelectionOwner(xcb_connection_t* c, xcb_atom_t selection)
{
    Reply<xcb_get_selection_owner_reply_t> r(
        xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr));
    return r ? r->owner : XCB_NONE;
}

// A data transfer in pieces (INCR) to a requestor that deletes each piece
// once read.
struct Transfer {
    xcb_window_t requestor;
    xcb_atom_t property;
    xcb_atom_t type;
    const std::vector<std::uint8_t>* data;
    std::size_t offset;
};

class Server {
public:
    Server(xcb_connection_t* c, const Bitmap& picture) : c_(c)
    {
        TPNGObject png;
        png.Assign(picture);
        png.DeflateLevel = 6; // quick: only the picture's pixels matter here
        png_ = png.SaveToBytes();
        bmp_ = EncodeBmp(picture);
        clipboard_ = Atom(c, "CLIPBOARD");
        targets_ = Atom(c, "TARGETS");
        timestampAtom_ = Atom(c, "TIMESTAMP");
        incr_ = Atom(c, "INCR");
        pngType_ = Atom(c, "image/png");
        bmpType_ = Atom(c, "image/bmp");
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
        return SelectionOwner(c_, clipboard_) == window_;
    }

    int run()
    {
        while (xcb_generic_event_t* e = xcb_wait_for_event(c_)) {
            Reply<xcb_generic_event_t> event(e);
            switch (e->response_type & 0x7f) {
            case XCB_SELECTION_REQUEST:
                answer(*reinterpret_cast<xcb_selection_request_event_t*>(e));
                break;
            case XCB_SELECTION_CLEAR:
                if (reinterpret_cast<xcb_selection_clear_event_t*>(e)->selection == clipboard_)
                    return 0;
                break;
            case XCB_PROPERTY_NOTIFY:
                continueTransfer(*reinterpret_cast<xcb_property_notify_event_t*>(e));
                break;
            default: // errors about requestors that went away, among others
                break;
            }
        }
        return 2;
    }

private:
    void notify(const xcb_selection_request_event_t& r, xcb_atom_t property)
    {
        // SendEvent always copies 32 bytes.
        char buffer[32] = {};
        xcb_selection_notify_event_t ev{};
        ev.response_type = XCB_SELECTION_NOTIFY;
        ev.time = r.time;
        ev.requestor = r.requestor;
        ev.selection = r.selection;
        ev.target = r.target;
        ev.property = property;
        std::memcpy(buffer, &ev, sizeof ev);
        xcb_send_event(c_, 0, r.requestor, XCB_EVENT_MASK_NO_EVENT, buffer);
        xcb_flush(c_);
    }

    void answer(const xcb_selection_request_event_t& r)
    {
        // Very old clients name no property: the target serves as one.
        const xcb_atom_t property = r.property != XCB_ATOM_NONE ? r.property : r.target;
        if (r.selection != clipboard_ || r.owner != window_) {
            notify(r, XCB_ATOM_NONE);
            return;
        }
        if (r.target == targets_) {
            const xcb_atom_t list[] = {targets_, timestampAtom_, pngType_, bmpType_};
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, property, XCB_ATOM_ATOM, 32, 4, list);
        } else if (r.target == timestampAtom_) {
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, property, XCB_ATOM_INTEGER, 32, 1, &time_);
        } else if (r.target == pngType_ || r.target == bmpType_) {
            const std::vector<std::uint8_t>& data = r.target == pngType_ ? png_ : bmp_;
            if (data.size() <= chunk_) {
                xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, property, r.target, 8,
                                    std::uint32_t(data.size()), data.data());
            } else {
                // Too big for one request: announce the size, then a piece
                // each time the requestor has deleted the previous one.
                const std::uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
                xcb_change_window_attributes(c_, r.requestor, XCB_CW_EVENT_MASK, &mask);
                const std::uint32_t size = std::uint32_t(std::min<std::size_t>(data.size(), UINT32_MAX));
                xcb_change_property(c_, XCB_PROP_MODE_REPLACE, r.requestor, property, incr_, 32, 1, &size);
                std::erase_if(transfers_, [&](const Transfer& t) {
                    return t.requestor == r.requestor && t.property == property;
                });
                transfers_.push_back({r.requestor, property, r.target, &data, 0});
            }
        } else {
            notify(r, XCB_ATOM_NONE);
            return;
        }
        notify(r, property);
    }

    void continueTransfer(const xcb_property_notify_event_t& p)
    {
        if (p.state != XCB_PROPERTY_DELETE)
            return;
        for (auto it = transfers_.begin(); it != transfers_.end(); ++it) {
            if (it->requestor != p.window || it->property != p.atom)
                continue;
            const std::size_t n = std::min(chunk_, it->data->size() - it->offset);
            // The last, empty piece ends the transfer.
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, it->requestor, it->property, it->type, 8, std::uint32_t(n),
                                it->data->data() + it->offset);
            if (n == 0) {
                const std::uint32_t none = XCB_EVENT_MASK_NO_EVENT;
                xcb_change_window_attributes(c_, it->requestor, XCB_CW_EVENT_MASK, &none);
                transfers_.erase(it);
            } else {
                it->offset += n;
            }
            xcb_flush(c_);
            return;
        }
    }

    xcb_connection_t* c_;
    std::vector<std::uint8_t> png_, bmp_;
    xcb_atom_t clipboard_, targets_, timestampAtom_, incr_, pngType_, bmpType_;
    std::size_t chunk_;
    xcb_window_t window_ = XCB_NONE;
    xcb_timestamp_t time_ = XCB_CURRENT_TIME;
    std::vector<Transfer> transfers_;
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

int ServeClipboardImage(const Bitmap& picture, const char* display, int readyFd)
{
    Connection connection(display);
    if (!connection.c || picture.empty()) {
        if (readyFd >= 0)
            ::close(readyFd);
        return 1;
    }
    Server server(connection.c, picture);
    if (!server.own()) {
        if (readyFd >= 0)
            ::close(readyFd);
        return 1;
    }
    SignalReady(readyFd);
    return server.run();
}

int ServeClipboardImageFile(const std::string& bmpPath, int readyFd)
{
    // Whoever started us may have stopped waiting.
    ::signal(SIGPIPE, SIG_IGN);
    Bitmap picture;
    try {
        picture = LoadBmpFile(bmpPath);
    } catch (const Error&) {
        DeleteFile(bmpPath);
        if (readyFd >= 0)
            ::close(readyFd);
        return 1;
    }
    DeleteFile(bmpPath);
    return ServeClipboardImage(picture, nullptr, readyFd);
}

bool ClipboardManagerRunning(const char* display)
{
    Connection connection(display);
    if (!connection.c)
        return false;
    const xcb_atom_t manager = Atom(connection.c, "CLIPBOARD_MANAGER");
    return manager != XCB_ATOM_NONE && SelectionOwner(connection.c, manager) != XCB_NONE;
}

bool StartClipboardServer(const Bitmap& picture, const std::string& program)
{
    // A private file with a name of its own: nobody else can plant or read it.
    std::string path = WorkingDir() + "clipboard-XXXXXX";
    const int fd = ::mkostemp(path.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    const std::vector<std::uint8_t> bytes = EncodeBmp(picture);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += std::size_t(n);
    }
    ::close(fd);
    int ready[2];
    if (done != bytes.size() || ::pipe2(ready, O_CLOEXEC) != 0) {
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

} // namespace ekx
