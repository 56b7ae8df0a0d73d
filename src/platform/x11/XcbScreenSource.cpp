// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/x11/XcbScreenSource.h"

#include "core/Errors.h"
#include "core/Pages.h"
#include "platform/x11/XcbReply.h"

#include <xcb/randr.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace ekx {

namespace {

using xcb::Reply;
using xcb::TakeReply;

// Whether count items from begin lie inside the reply as the server sent
// it (32 bytes and its length field's words): xcb's accessors trust the
// counts written in a reply's fields, which a faulty server can inflate.
template <class R, class T>
bool InReply(const R* reply, const T* begin, std::size_t count)
{
    // The counts come from the server, so nothing is read through begin here. With length 2 the
    // size is 32 + 8 = 40 bytes; an array of 32-bit values at offset 32 may then hold (40 - 32) /
    // 4 = 2 items, and 3 is refused.
    const auto* base = reinterpret_cast<const std::uint8_t*>(reply);
    const auto* at = reinterpret_cast<const std::uint8_t*>(begin);
    const std::size_t size = 32 + std::size_t(reply->length) * 4;
    if (at < base || std::size_t(at - base) > size)
        return false;
    // Dividing the room left, rather than multiplying count by the item size, keeps a huge count
    // from wrapping round. A negative int cast to size_t by a caller becomes huge as well and is
    // refused here.
    return count <= (size - std::size_t(at - base)) / sizeof(T);
}

// A CARDINAL from a property, bounded so that sums cannot overflow.
std::int32_t Extent(std::uint32_t v)
{
    // Two values at the cap add up to 131070, far inside int32.
    return static_cast<std::int32_t>(std::min<std::uint32_t>(v, 65535));
}

// Rectangles that do not overlap give the default Rect, not one with crossed edges, so callers
// need only test isEmpty().
Rect Intersect(const Rect& a, const Rect& b)
{
    Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
           std::min(a.bottom, b.bottom)};
    if (r.isEmpty())
        return {};
    return r;
}

// Memory layout of the root window's pixels in a Z-format image.
struct PixelLayout {
    int depth = 0;
    int bitsPerPixel = 0;
    // In bits, like bitsPerPixel; each row in the image is padded to a multiple of it.
    int scanlinePad = 32;
    bool lsbFirst = true;
    std::uint32_t red = 0, green = 0, blue = 0;

    // Bytes from one row to the next, rounded up to the pad. Three pixels of 24 bits with a pad of
    // 32 give 72 bits: (72 + 31) / 32 = 3 units of 4 bytes, so 12 bytes. Call it only when
    // supported() holds, since a pad of 0 would divide by zero.
    int stride(int width) const
    {
        const long long bits = static_cast<long long>(width) * bitsPerPixel;
        return static_cast<int>((bits + scanlinePad - 1) / scanlinePad * (scanlinePad / 8));
    }
    // Bytes B, G, R, X in memory: the usual depth 24/32 layout read by this
    // little-endian host as it comes.
    bool isBgrx() const
    {
        // All conditions are needed because BgrxRowToBgr drops every fourth byte and keeps the
        // order of the others; any other layout has to go through AnyRowToBgr.
        return bitsPerPixel == 32 && lsbFirst && std::endian::native == std::endian::little
            && red == 0xFF0000 && green == 0xFF00 && blue == 0xFF;
    }
    // The server's description is used to size rows and split pixels: a
    // pad other than 8, 16 or 32, or fewer bits than the depth, would make
    // us divide by zero or read the wrong bytes.
    bool supported() const
    {
        // This also catches a constructor search that found nothing: bitsPerPixel and the masks
        // then keep their zeros. Masks that are not zero matter to Channel::get, which would
        // otherwise divide by a maximum of 0.
        return (bitsPerPixel == 16 || bitsPerPixel == 24 || bitsPerPixel == 32) && bitsPerPixel >= depth
            && (scanlinePad == 8 || scanlinePad == 16 || scanlinePad == 32) && red && green && blue;
    }
};

// Four BGRX pixels at a time into twelve BGR bytes: memory-bound, no
// per-pixel calls.
void BgrxRowToBgr(const std::uint8_t* src, std::uint8_t* dst, int count)
{
    int i = 0;
    // The loop runs only while four whole pixels remain, so the 16 bytes read and the 12 written
    // never pass the end of the row.
    for (; i + 4 <= count; i += 4, src += 16, dst += 12) {
        std::uint64_t a, b;
        std::memcpy(&a, src, 8);
        std::memcpy(&b, src + 8, 8);
        // On a little-endian host the first pixel's three colour bytes are already the low 24
        // bits; shifting by 8 closes the gap left by its X byte and puts the second pixel at bits
        // 24 to 47. Memory bytes 10 20 30 xx 40 50 60 xx become 10 20 30 40 50 60.
        const std::uint64_t pa = (a & 0xFFFFFFull) | ((a >> 8) & 0xFFFFFF000000ull);
        const std::uint64_t pb = (b & 0xFFFFFFull) | ((b >> 8) & 0xFFFFFF000000ull);
        // Each half holds 6 bytes. The first 8 bytes written are all of pa and the low 2 bytes of
        // pb; the 4 bytes of pb that remain go into hi.
        const std::uint64_t lo = pa | (pb << 48);
        const std::uint32_t hi = static_cast<std::uint32_t>(pb >> 16);
        std::memcpy(dst, &lo, 8);
        std::memcpy(dst + 8, &hi, 4);
    }
    // The zero to three pixels left over, byte by byte.
    for (; i < count; ++i, src += 4, dst += 3) {
        dst[0] = src[0];
        dst[1] = src[1];
        dst[2] = src[2];
    }
}

// Where one colour sits in a pixel, worked out from its mask. It takes the mask's bits to be
// contiguous: 0xF800 gives shift 11 and 5 bits.
struct Channel {
    int shift = 0;
    int bits = 0;
    explicit Channel(std::uint32_t mask)
    {
        if (!mask)
            return;
        shift = std::countr_zero(mask);
        bits = std::popcount(mask);
    }
    std::uint8_t get(std::uint32_t pixel) const
    {
        // Shifting a 32-bit one by 32 is undefined in C++, so a full-width mask gets its maximum
        // directly.
        const std::uint32_t max = bits >= 32 ? 0xFFFFFFFFu : (1u << bits) - 1;
        const std::uint32_t v = (pixel >> shift) & max;
        // Wide channels keep their top 8 bits: 1023 of 10 bits gives 1023 >> 2 = 255.
        if (bits >= 8)
            return static_cast<std::uint8_t>(v >> (bits - 8));
        // Narrow channels are scaled with rounding so that the full value reaches 255. With 5
        // bits, 31 gives (7905 + 15) / 31 = 255 and 16 gives (4080 + 15) / 31 = 132.
        return static_cast<std::uint8_t>((v * 255 + max / 2) / max);
    }
};

// Any other true-colour layout (depth 15/16, 30, a big-endian server):
// slower, but exact.
void AnyRowToBgr(const PixelLayout& layout, const std::uint8_t* src, std::uint8_t* dst, int count)
{
    const Channel r(layout.red), g(layout.green), b(layout.blue);
    const int bytes = layout.bitsPerPixel / 8;
    for (int i = 0; i < count; ++i, src += bytes, dst += 3) {
        std::uint32_t pixel = 0;
        for (int k = 0; k < bytes; ++k) {
            // Builds the pixel from its least significant byte up, whatever the host's own order.
            // In a 16-bit pixel sent most significant byte first, bytes 12 34 (hex) are read as
            // 34, then 12, and give 0x1234.
            const int at = layout.lsbFirst ? k : bytes - 1 - k;
            pixel |= std::uint32_t(src[at]) << (8 * k);
        }
        dst[0] = b.get(pixel);
        dst[1] = g.get(pixel);
        dst[2] = r.get(pixel);
    }
}

} // namespace

// Everything tied to one connection: the root window and its pixel layout, the extensions found at
// construction, and the shared memory segment, which readShm creates on demand and releaseSegment
// gives back.
struct XcbScreenSource::Impl {
    xcb_connection_t* c = nullptr;
    // Decides whether the destructor closes the connection or leaves it to its owner.
    bool ownsConnection = false;
    xcb_window_t root = XCB_NONE;
    PixelLayout layout;

    bool hasRandr = false;
    bool hasMonitors = false; // RandR 1.5
    bool hasXfixes = false;

    // One segment reused across grabs, grown for the largest read so far.
    bool shmUsable = false;
    // Means something only while shmAddr is not null; releaseSegment leaves the old id in place.
    xcb_shm_seg_t shmSeg = 0;
    void* shmAddr = nullptr;
    std::size_t shmSize = 0;
    // Upper bound in bytes for one band of a plain read; 0 means no bound beyond the server's
    // request length.
    std::size_t bandLimit = 0;

    // An atom the server did not give stays XCB_NONE, and cardinals() then answers as if the
    // property were absent.
    xcb_atom_t netWorkarea = XCB_NONE, netCurrentDesktop = XCB_NONE, netActiveWindow = XCB_NONE,
               netFrameExtents = XCB_NONE, gtkFrameExtents = XCB_NONE, netSupportingWmCheck = XCB_NONE;

    Impl(xcb_connection_t* connection, int screenNumber, bool owns);
    ~Impl();

    Rect rootRect();
    std::optional<Rect> randrPrimary();
    std::vector<ScreenOutput> monitors();
    std::vector<ScreenOutput> outputs();
    Rect primaryRect();

    std::vector<std::uint32_t> cardinals(xcb_window_t window, xcb_atom_t property, xcb_atom_t type);
    std::optional<xcb_window_t> windowProperty(xcb_window_t window, xcb_atom_t property);
    bool windowManagerRunning();

    void releaseSegment();
    bool ensureSegment(std::size_t size);
    bool readShm(const Rect& clip, Bitmap& out, int dx, int dy);
    void readPlain(const Rect& clip, Bitmap& out, int dx, int dy);
    void convertRows(const std::uint8_t* src, int srcStride, int width, int rows, Bitmap& out, int dx, int dy);
};

XcbScreenSource::Impl::Impl(xcb_connection_t* connection, int screenNumber, bool owns)
    : c(connection), ownsConnection(owns)
{
    const xcb_setup_t* setup = xcb_get_setup(c);
    xcb_screen_iterator_t it = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNumber && it.rem; ++i)
        xcb_screen_next(&it);
    // A screen number past the last screen exhausts the iterator. When this throws, the destructor
    // does not run, so the connection stays with whoever passed it in.
    if (!it.rem)
        throw Error("Écran X11 introuvable.");
    const xcb_screen_t* screen = it.data;
    root = screen->root;

    layout.depth = screen->root_depth;
    layout.lsbFirst = setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
    // Depth and bits per pixel differ: depth 24 is commonly stored in 32 bits. If no format
    // matches the root's depth, bitsPerPixel stays 0 and readRect refuses the layout later, while
    // the geometry queries still work.
    for (auto f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f)) {
        if (f.data->depth == screen->root_depth) {
            layout.bitsPerPixel = f.data->bits_per_pixel;
            layout.scanlinePad = f.data->scanline_pad;
        }
    }
    // The colour masks belong to the root's visual, which is found by walking the visuals of every
    // depth the screen allows.
    for (auto d = xcb_screen_allowed_depths_iterator(screen); d.rem; xcb_depth_next(&d)) {
        for (auto v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
            if (v.data->visual_id == screen->root_visual) {
                layout.red = v.data->red_mask;
                layout.green = v.data->green_mask;
                layout.blue = v.data->blue_mask;
            }
        }
    }

    // Ask for every atom and version at once: one wait for all of them.
    const char* names[] = {"_NET_WORKAREA", "_NET_CURRENT_DESKTOP", "_NET_ACTIVE_WINDOW",
                           "_NET_FRAME_EXTENTS", "_GTK_FRAME_EXTENTS", "_NET_SUPPORTING_WM_CHECK"};
    // Must stay in the same order as names: the replies are stored by index.
    xcb_atom_t* atoms[] = {&netWorkarea, &netCurrentDesktop, &netActiveWindow,
                           &netFrameExtents, &gtkFrameExtents, &netSupportingWmCheck};
    xcb_intern_atom_cookie_t cookies[std::size(names)];
    for (std::size_t i = 0; i < std::size(names); ++i)
        cookies[i] = xcb_intern_atom(c, 0, static_cast<std::uint16_t>(std::strlen(names[i])), names[i]);

    // The highest versions our headers know: on a shared connection a lower
    // request would lower the version the owner negotiated.
    const auto* randrExt = xcb_get_extension_data(c, &xcb_randr_id);
    const auto* fixesExt = xcb_get_extension_data(c, &xcb_xfixes_id);
    const auto* shmExt = xcb_get_extension_data(c, &xcb_shm_id);
    // A cookie is filled only when its extension is present, and its reply is awaited under the
    // same condition below. An empty cookie must never be waited on.
    xcb_randr_query_version_cookie_t randrCookie{};
    xcb_xfixes_query_version_cookie_t fixesCookie{};
    xcb_shm_query_version_cookie_t shmCookie{};
    if (randrExt && randrExt->present)
        randrCookie = xcb_randr_query_version(c, XCB_RANDR_MAJOR_VERSION, XCB_RANDR_MINOR_VERSION);
    if (fixesExt && fixesExt->present)
        fixesCookie = xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION);
    if (shmExt && shmExt->present)
        shmCookie = xcb_shm_query_version(c);

    for (std::size_t i = 0; i < std::size(names); ++i)
        if (auto r = TakeReply(c, cookies[i], xcb_intern_atom_reply))
            *atoms[i] = r->atom;
    if (randrExt && randrExt->present) {
        auto r = TakeReply(c, randrCookie, xcb_randr_query_version_reply);
        // The primary output and the current resources came with 1.3.
        hasRandr = r && (r->major_version > 1 || (r->major_version == 1 && r->minor_version >= 3));
        hasMonitors = r && (r->major_version > 1 || (r->major_version == 1 && r->minor_version >= 5));
    }
    if (fixesExt && fixesExt->present) {
        auto r = TakeReply(c, fixesCookie, xcb_xfixes_query_version_reply);
        hasXfixes = r && r->major_version >= 1;
    }
    // The answer only shows that the extension exists. Whether the server can reach this process's
    // memory is learnt at the first attach, in ensureSegment.
    if (shmExt && shmExt->present) {
        auto r = TakeReply(c, shmCookie, xcb_shm_query_version_reply);
        shmUsable = r != nullptr;
    }
}

XcbScreenSource::Impl::~Impl()
{
    // Comes first because the detach request travels over the connection that may be closed next.
    releaseSegment();
    if (ownsConnection)
        xcb_disconnect(c);
    else
        xcb_flush(c);
}

void XcbScreenSource::Impl::releaseSegment()
{
    if (!shmAddr)
        return;
    // A detach has no reply of its own. The server handles a connection's requests in order, so
    // the answer to the focus request that follows proves the detach was handled.
    xcb_shm_detach(c, shmSeg);
    // The server must have let go before the memory goes away.
    free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    shmdt(shmAddr);
    shmAddr = nullptr;
    shmSize = 0;
}

bool XcbScreenSource::Impl::ensureSegment(std::size_t size)
{
    // A larger segment is reused as it is: the image is written from offset 0 with its own stride,
    // and the rest is ignored. Only a larger read replaces the segment.
    if (shmAddr && shmSize >= size)
        return true;
    releaseSegment();
    const int id = shmget(IPC_PRIVATE, size, IPC_CREAT | 0600);
    if (id < 0)
        return false; // too large for this system: the plain read still works
    // Failures before the attach return false but leave shmUsable set, so a later read, perhaps a
    // smaller one, tries shared memory again.
    void* addr = shmat(id, nullptr, 0);
    if (addr == reinterpret_cast<void*>(-1)) {
        shmctl(id, IPC_RMID, nullptr);
        return false;
    }
    // Ours in one go, rather than a fault at each page the server fills.
    TakePagesNow(addr, size);
    // The checked attach waits for the server's verdict, so the server is already attached, or has
    // refused, when the segment is marked for removal.
    const xcb_shm_seg_t seg = xcb_generate_id(c);
    xcb_generic_error_t* error = xcb_request_check(c, xcb_shm_attach_checked(c, seg, id, 0));
    // Marked for removal now: it goes away with the last detach, even if we crash.
    shmctl(id, IPC_RMID, nullptr);
    if (error) {
        // A server on another machine cannot see our memory.
        std::free(error);
        // Nothing was stored in the members yet, so releaseSegment would not undo this mapping.
        // Clearing shmUsable sends the following reads straight to readPlain.
        shmdt(addr);
        shmUsable = false;
        return false;
    }
    // The three members are set together, only once the attach has succeeded; shmAddr being set is
    // what tells releaseSegment there is something to detach.
    shmSeg = seg;
    shmAddr = addr;
    shmSize = size;
    return true;
}

// Copies a block of server rows into out with its top left pixel at column dx, row dy. Both read
// paths end here, and readRect has already made out a 24-bit bitmap large enough for the block.
void XcbScreenSource::Impl::convertRows(const std::uint8_t* src, int srcStride, int width, int rows, Bitmap& out,
                                        int dx, int dy)
{
    const bool bgrx = layout.isBgrx();
    for (int y = 0; y < rows; ++y, src += srcStride) {
        // Each row's address is asked of the bitmap, so its own row padding does not matter here;
        // dx counts pixels of 3 bytes.
        std::uint8_t* dst = out.scanLine(dy + y) + 3 * dx;
        if (bgrx)
            BgrxRowToBgr(src, dst, width);
        else
            AnyRowToBgr(layout, src, dst, width);
    }
}

// The server writes the pixels into the segment and the reply carries only the image's
// description, so once the reply is here the rows can be read. A false return makes readRect fall
// back to readPlain.
bool XcbScreenSource::Impl::readShm(const Rect& clip, Bitmap& out, int dx, int dy)
{
    const int w = clip.width(), h = clip.height();
    // This has to equal the stride the server uses, as it sizes the segment and steps through the
    // rows.
    const int stride = layout.stride(w);
    if (!ensureSegment(static_cast<std::size_t>(stride) * static_cast<std::size_t>(h)))
        return false;
    auto reply = TakeReply(c,
                           xcb_shm_get_image(c, root, static_cast<std::int16_t>(clip.left),
                                             static_cast<std::int16_t>(clip.top), static_cast<std::uint16_t>(w),
                                             static_cast<std::uint16_t>(h), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, shmSeg, 0),
                           xcb_shm_get_image_reply);
    if (!reply)
        return false;
    convertRows(static_cast<const std::uint8_t*>(shmAddr), stride, w, h, out, dx, dy);
    return true;
}

void XcbScreenSource::Impl::readPlain(const Rect& clip, Bitmap& out, int dx, int dy)
{
    const int w = clip.width(), h = clip.height();
    const int stride = layout.stride(w);
    // Bands of whole rows, each reply no larger than the largest request.
    const std::size_t maxBytes = std::size_t(xcb_get_maximum_request_length(c)) * 4;
    // The 64 bytes leave room for the reply's header.
    std::size_t limit = maxBytes > 64 ? maxBytes - 64 : maxBytes;
    if (bandLimit)
        limit = std::min(limit, bandLimit);
    // At least one row is asked for, even if it exceeds the limit. With a limit of 262076 bytes
    // and rows of 7680 bytes (1920 pixels of 32 bits), a band has 34 rows.
    const int bandRows = static_cast<int>(std::clamp<std::size_t>(limit / std::size_t(stride), 1, std::size_t(h)));

    auto request = [&](int y) {
        const int rows = std::min(bandRows, h - y);
        return xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<std::int16_t>(clip.left),
                             static_cast<std::int16_t>(clip.top + y), static_cast<std::uint16_t>(w),
                             static_cast<std::uint16_t>(rows), ~0u);
    };
    // One band in flight while the previous one is converted.
    xcb_get_image_cookie_t next = request(0);
    for (int y = 0; y < h; y += bandRows) {
        const int rows = std::min(bandRows, h - y);
        auto reply = TakeReply(c, next, xcb_get_image_reply);
        // Sent before the conversion below, so the server prepares the next band meanwhile. The
        // test matches the loop's own condition, so every request sent has a turn that collects
        // it.
        if (y + bandRows < h)
            next = request(y + bandRows);
        // A reply shorter than the rows expected is treated like a refusal, as convertRows would
        // read past its end.
        if (!reply || xcb_get_image_data_length(reply.get()) < stride * rows) {
            // The next band was already requested; without this its reply would stay queued in the
            // connection, which may outlive this object.
            if (y + bandRows < h)
                xcb_discard_reply(c, next.sequence);
            throw Error("Impossible de lire l'écran : le serveur X a refusé la copie.");
        }
        convertRows(xcb_get_image_data(reply.get()), stride, w, rows, out, dx, dy + y);
    }
}

Rect XcbScreenSource::Impl::rootRect()
{
    // Asked each time: RandR can resize the root after we connected.
    auto g = TakeReply(c, xcb_get_geometry(c, root), xcb_get_geometry_reply);
    if (!g)
        throw Error("Impossible de lire la taille de l'écran.");
    return {0, 0, g->width, g->height};
}

// The primary output's rectangle if it shows something, else that of the first output in the
// server's list that does. Without RandR 1.3 or such an output the result is nullopt, and
// primaryRect takes the whole root.
std::optional<Rect> XcbScreenSource::Impl::randrPrimary()
{
    if (!hasRandr)
        return std::nullopt;
    // An output can be connected and yet switched off, with no CRTC; the CRTC is what holds
    // position and size.
    auto crtcRect = [&](xcb_randr_output_t output) -> std::optional<Rect> {
        auto info = TakeReply(c, xcb_randr_get_output_info(c, output, XCB_CURRENT_TIME), xcb_randr_get_output_info_reply);
        if (!info || info->connection != XCB_RANDR_CONNECTION_CONNECTED || info->crtc == XCB_NONE)
            return std::nullopt;
        auto crtc = TakeReply(c, xcb_randr_get_crtc_info(c, info->crtc, XCB_CURRENT_TIME), xcb_randr_get_crtc_info_reply);
        if (!crtc || crtc->width == 0 || crtc->height == 0)
            return std::nullopt;
        return Rect{crtc->x, crtc->y, crtc->x + crtc->width, crtc->y + crtc->height};
    };
    if (auto primary = TakeReply(c, xcb_randr_get_output_primary(c, root), xcb_randr_get_output_primary_reply))
        if (primary->output != XCB_NONE)
            if (auto r = crtcRect(primary->output))
                return r;
    auto res = TakeReply(c, xcb_randr_get_screen_resources_current(c, root),
                         xcb_randr_get_screen_resources_current_reply);
    if (!res)
        return std::nullopt;
    const xcb_randr_output_t* outputs = xcb_randr_get_screen_resources_current_outputs(res.get());
    const int n = xcb_randr_get_screen_resources_current_outputs_length(res.get());
    if (!InReply(res.get(), outputs, std::size_t(n)))
        return std::nullopt;
    for (int i = 0; i < n; ++i)
        if (auto r = crtcRect(outputs[i]))
            return r;
    return std::nullopt;
}

// RandR 1.5 monitors: what the desktop calls screens, the virtual ones set
// with xrandr --setmonitor included; the server lists the primary first.
std::vector<ScreenOutput> XcbScreenSource::Impl::monitors()
{
    std::vector<ScreenOutput> list;
    // The last argument asks for active monitors only.
    auto r = TakeReply(c, xcb_randr_get_monitors(c, root, 1), xcb_randr_get_monitors_reply);
    if (!r)
        return list;
    // Runs parallel to list: an entry is added to both or to neither, so the same index finds a
    // monitor and its name. The requests all leave before the first wait.
    std::vector<xcb_get_atom_name_cookie_t> names;
    auto it = xcb_randr_get_monitors_monitors_iterator(r.get());
    for (int i = 0; i < int(r->nMonitors); ++i) {
        // Each entry's length comes from the server: stop at the reply's end.
        if (!InReply(r.get(), it.data, 1)
            || !InReply(r.get(), xcb_randr_monitor_info_outputs(it.data), it.data->nOutput))
            break;
        // Entries vary in length with their output count, which is why that count is checked
        // before the iterator steps over it.
        const xcb_randr_monitor_info_t& m = *it.data;
        if (m.width > 0 && m.height > 0) {
            list.push_back({{}, Rect{m.x, m.y, m.x + m.width, m.y + m.height}, m.primary != 0});
            names.push_back(xcb_get_atom_name(c, m.name));
        }
        xcb_randr_monitor_info_next(&it);
    }
    for (std::size_t i = 0; i < list.size(); ++i) {
        auto n = TakeReply(c, names[i], xcb_get_atom_name_reply);
        // A monitor whose name cannot be read stays in the list with an empty name.
        if (!n)
            continue;
        const char* text = xcb_get_atom_name_name(n.get());
        const int len = xcb_get_atom_name_name_length(n.get());
        if (len >= 0 && InReply(n.get(), text, std::size_t(len)))
            list[i].name.assign(text, std::size_t(len));
    }
    return list;
}

// Before RandR 1.5: the connected outputs that show something.
std::vector<ScreenOutput> XcbScreenSource::Impl::outputs()
{
    std::vector<ScreenOutput> list;
    auto res = TakeReply(c, xcb_randr_get_screen_resources_current(c, root),
                         xcb_randr_get_screen_resources_current_reply);
    if (!res)
        return list;
    const xcb_randr_output_t* ids = xcb_randr_get_screen_resources_current_outputs(res.get());
    const int n = xcb_randr_get_screen_resources_current_outputs_length(res.get());
    if (!InReply(res.get(), ids, std::size_t(n)))
        return list;
    // Stays XCB_NONE when no primary is set, and then normally no output is marked as primary.
    xcb_randr_output_t primary = XCB_NONE;
    if (auto p = TakeReply(c, xcb_randr_get_output_primary(c, root), xcb_randr_get_output_primary_reply))
        primary = p->output;
    for (int i = 0; i < n; ++i) {
        auto info = TakeReply(c, xcb_randr_get_output_info(c, ids[i], XCB_CURRENT_TIME), xcb_randr_get_output_info_reply);
        if (!info || info->connection != XCB_RANDR_CONNECTION_CONNECTED || info->crtc == XCB_NONE)
            continue;
        auto crtc = TakeReply(c, xcb_randr_get_crtc_info(c, info->crtc, XCB_CURRENT_TIME), xcb_randr_get_crtc_info_reply);
        if (!crtc || crtc->width == 0 || crtc->height == 0)
            continue;
        const auto* name = reinterpret_cast<const char*>(xcb_randr_get_output_info_name(info.get()));
        const int len = xcb_randr_get_output_info_name_length(info.get());
        ScreenOutput out{{}, Rect{crtc->x, crtc->y, crtc->x + crtc->width, crtc->y + crtc->height}, ids[i] == primary};
        if (len >= 0 && InReply(info.get(), name, std::size_t(len)))
            out.name.assign(name, std::size_t(len));
        // The primary first, as the server lists monitors.
        if (out.primary)
            list.insert(list.begin(), std::move(out));
        else
            list.push_back(std::move(out));
    }
    return list;
}

Rect XcbScreenSource::Impl::primaryRect()
{
    if (auto r = randrPrimary())
        return *r;
    return rootRect();
}

// Reads a property made of 32-bit values. An absent property, another type or format, a vanished
// window and a server error all give an empty list, so callers only check how many values they
// got.
std::vector<std::uint32_t> XcbScreenSource::Impl::cardinals(xcb_window_t window, xcb_atom_t property, xcb_atom_t type)
{
    if (property == XCB_NONE)
        return {};
    // The length is in 32-bit units, so at most 1024 values are returned and a longer property is
    // cut there.
    auto r = TakeReply(c, xcb_get_property(c, 0, window, property, type, 0, 1024), xcb_get_property_reply);
    if (!r || r->type != type || r->format != 32)
        return {};
    const auto* v = static_cast<const std::uint32_t*>(xcb_get_property_value(r.get()));
    const std::size_t n = r->value_len;
    if (!InReply(r.get(), v, n))
        return {};
    return std::vector<std::uint32_t>(v, v + n);
}

std::optional<xcb_window_t> XcbScreenSource::Impl::windowProperty(xcb_window_t window, xcb_atom_t property)
{
    auto v = cardinals(window, property, XCB_ATOM_WINDOW);
    if (v.empty())
        return std::nullopt;
    return v[0];
}

bool XcbScreenSource::Impl::windowManagerRunning()
{
    // The check window must exist and point to itself; a dead window
    // manager leaves the root's property behind.
    const auto check = windowProperty(root, netSupportingWmCheck);
    if (!check || *check == XCB_NONE)
        return false;
    // If the check window is gone, this read fails and gives nullopt, which counts as no window
    // manager.
    const auto self = windowProperty(*check, netSupportingWmCheck);
    return self && *self == *check;
}

XcbScreenSource::XcbScreenSource(xcb_connection_t* connection, int screenNumber)
    : d(std::make_unique<Impl>(connection, screenNumber, false))
{
}

std::unique_ptr<XcbScreenSource> XcbScreenSource::open(const char* display)
{
    int screenNumber = 0;
    xcb_connection_t* c = xcb_connect(display, &screenNumber);
    if (!c || xcb_connection_has_error(c)) {
        if (c)
            xcb_disconnect(c);
        return nullptr;
    }
    try {
        // The constructor leaves the connection unowned, and ownership is handed over only once it
        // has succeeded. If it throws an Error, the handler below is the one place that closes the
        // connection.
        auto source = std::make_unique<XcbScreenSource>(c, screenNumber);
        source->d->ownsConnection = true;
        return source;
    } catch (const Error&) {
        xcb_disconnect(c);
        return nullptr;
    }
}

XcbScreenSource::~XcbScreenSource() = default;

Point XcbScreenSource::primaryScreenSize()
{
    const Rect r = primaryScreenRect();
    return {r.width(), r.height()};
}

Rect XcbScreenSource::primaryScreenRect()
{
    // The server lists the primary monitor first; an output set primary
    // keeps its flag when a virtual monitor is made the primary one.
    if (d->hasMonitors)
        for (const ScreenOutput& m : d->monitors())
            if (m.primary)
                return m.rect;
    return d->primaryRect();
}

// Forces reads through readPlain from now on: nothing turns shared memory back on afterwards.
// bandBytes caps a band's size, and 0 leaves the server's limit alone.
void XcbScreenSource::usePlainReads(std::size_t bandBytes)
{
    d->releaseSegment();
    d->shmUsable = false;
    d->bandLimit = bandBytes;
}

// The list is empty without RandR 1.3, although primaryScreenRect and desktopRect still answer
// from the root window.
std::vector<ScreenOutput> XcbScreenSource::screens()
{
    if (d->hasMonitors)
        return d->monitors();
    if (d->hasRandr)
        return d->outputs();
    return {};
}

Rect XcbScreenSource::desktopRect()
{
    return d->rootRect();
}

Rect XcbScreenSource::workArea()
{
    const Rect primary = primaryScreenRect();
    const auto areas = d->cardinals(d->root, d->netWorkarea, XCB_ATOM_CARDINAL);
    if (areas.size() < 4)
        return primary;
    std::size_t desktop = 0;
    const auto current = d->cardinals(d->root, d->netCurrentDesktop, XCB_ATOM_CARDINAL);
    // The property holds four values per desktop. With 8 values, desktop 1 needs (1 + 1) * 4 = 8
    // and is accepted; desktop 2 would need 12, so the first desktop's area is used instead.
    if (!current.empty() && (std::size_t(current[0]) + 1) * 4 <= areas.size())
        desktop = current[0];
    const std::uint32_t* a = areas.data() + desktop * 4;
    const Rect area{Extent(a[0]), Extent(a[1]), Extent(a[0]) + Extent(a[2]), Extent(a[1]) + Extent(a[3])};
    // The published area can span several monitors, so it is cut down to the primary: {0, 27,
    // 3840, 1080} with a primary of {0, 0, 1920, 1080} gives {0, 27, 1920, 1080}. No overlap gives
    // the whole primary.
    const Rect r = Intersect(area, primary);
    return r.isEmpty() ? primary : r;
}

void XcbScreenSource::readRect(const Rect& rect, Bitmap& out)
{
    // A bitmap that already has the right size and format keeps its memory, so repeated grabs of
    // one rectangle do not allocate again.
    if (out.width() != rect.width() || out.height() != rect.height() || out.format() != PixelFormat::pf24bit)
        out.reset(rect.width(), rect.height());
    // A fresh picture's pages, before the rows are copied in.
    TakePagesNow(out.bits(), out.byteCount());
    if (out.empty())
        return;
    if (!d->layout.supported())
        throw Error("Impossible de lire l'écran : format de pixels du serveur X non pris en charge.");
    // The server refuses an image request that reaches outside the root, so only the part inside
    // is asked for.
    const Rect clip = Intersect(rect, d->rootRect());
    if (clip != rect)
        std::memset(out.bits(), 0, out.byteCount()); // outside every screen: black
    if (clip.isEmpty())
        return;
    // Where the clipped part starts in out. For a rect starting at left -10 the clip starts at 0,
    // so dx is 10 and the first ten columns stay black.
    const int dx = clip.left - rect.left, dy = clip.top - rect.top;
    if (d->shmUsable && d->readShm(clip, out, dx, dy))
        return;
    d->readPlain(clip, out, dx, dy);
}

std::optional<CursorImage> XcbScreenSource::cursor()
{
    if (!d->hasXfixes)
        return std::nullopt;
    auto r = TakeReply(d->c, xcb_xfixes_get_cursor_image(d->c), xcb_xfixes_get_cursor_image_reply);
    if (!r)
        return std::nullopt;
    CursorImage info;
    info.position = {r->x, r->y};
    info.hotspot = {r->xhot, r->yhot};
    info.width = r->width;
    info.height = r->height;
    const std::uint32_t* pixels = xcb_xfixes_get_cursor_image_cursor_image(r.get());
    // Both sizes are 16-bit fields, and the product is checked against the reply before any pixel
    // is copied. A cursor of zero size passes, with no pixels, and ends up as not showing.
    const std::size_t count = std::size_t(info.width) * std::size_t(info.height);
    if (!InReply(r.get(), pixels, count))
        return std::nullopt;
    info.argb.assign(pixels, pixels + count);
    // XFixes has no "hidden" flag: programs hide the pointer by giving it
    // an invisible cursor, whose image is entirely transparent.
    info.showing = std::any_of(info.argb.begin(), info.argb.end(), [](std::uint32_t p) { return p != 0; });
    return info;
}

std::optional<Rect> XcbScreenSource::foregroundWindowRect()
{
    // Checked first because a window manager that has died can leave a stale active window on the
    // root.
    if (!d->windowManagerRunning())
        return std::nullopt;
    const auto active = d->windowProperty(d->root, d->netActiveWindow);
    if (!active || *active == XCB_NONE)
        return std::nullopt;
    xcb_connection_t* c = d->c;
    // All three requests leave before the first wait, so they cost one round trip. The window may
    // be destroyed at any moment, which shows up as a null reply.
    const auto geometryCookie = xcb_get_geometry(c, *active);
    const auto positionCookie = xcb_translate_coordinates(c, *active, d->root, 0, 0);
    const auto attributesCookie = xcb_get_window_attributes(c, *active);
    auto geometry = TakeReply(c, geometryCookie, xcb_get_geometry_reply);
    auto position = TakeReply(c, positionCookie, xcb_translate_coordinates_reply);
    auto attributes = TakeReply(c, attributesCookie, xcb_get_window_attributes_reply);
    // Gone meanwhile, or not on the screen (minimised): no rectangle.
    if (!geometry || !position || !attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return std::nullopt;
    const int border = geometry->border_width;
    // The translated origin lies inside the border and the width excludes it. With the origin at x
    // 100, width 300 and border 2, the rectangle runs from 98 to 402.
    Rect r{position->dst_x - border, position->dst_y - border, position->dst_x + geometry->width + border,
           position->dst_y + geometry->height + border};
    // Client-side decorations draw their shadows inside the window: the
    // visible frame is smaller. Otherwise the manager's frame is around it.
    auto gtk = d->cardinals(*active, d->gtkFrameExtents, XCB_ATOM_CARDINAL);
    // Both properties list left, right, top, bottom, unlike Rect's order, hence the indices 0, 2,
    // 1, 3. Extents of 20, 20, 15, 25 turn {0, 0, 440, 340} into {20, 15, 420, 315}.
    if (gtk.size() >= 4) {
        r = {r.left + Extent(gtk[0]), r.top + Extent(gtk[2]), r.right - Extent(gtk[1]), r.bottom - Extent(gtk[3])};
    } else {
        // Here the extents are added outwards: 1, 1, 30, 1 around {100, 130, 500, 430} gives {99,
        // 100, 501, 431}. With neither property the rectangle with its border stands.
        auto frame = d->cardinals(*active, d->netFrameExtents, XCB_ATOM_CARDINAL);
        if (frame.size() >= 4)
            r = {r.left - Extent(frame[0]), r.top - Extent(frame[2]), r.right + Extent(frame[1]),
                 r.bottom + Extent(frame[3])};
    }
    // Shadow extents larger than the window would cross the edges, which counts as no rectangle.
    if (r.isEmpty())
        return std::nullopt;
    return r;
}

} // namespace ekx
