// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Windows with known pixels for screen tests, made with plain xcb on their
// own connection (closing it destroys them).
#include "XServer.h"

#include "core/Bitmap.h"
#include "core/Geometry.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace ekx {
// Readable rectangles and points in test failures.
inline void PrintTo(const Rect& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}
inline void PrintTo(const Point& p, std::ostream* os) { *os << "(" << p.x << ", " << p.y << ")"; }
} // namespace ekx

namespace ekx::testing {

// A default Rgb is black, which Mismatch() relies on as the expected colour outside the screen.
struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

// The test pattern at screen position (x, y): different for every pixel of
// a 2048 × 4096 screen, and never black.
inline Rgb PatternAt(int x, int y)
{
    // Red and green hold the low 8 bits of x and y; blue holds x bits 8 to 10, y bits 8 to 11 and
    // a top bit that is set for every pixel. So (300, 700) gives red 44, green 188 and blue 0x80 |
    // 1 << 4 | 2 = 0x92. That top bit keeps the pattern apart from the black expected off screen.
    return {std::uint8_t(x & 0xFF), std::uint8_t(y & 0xFF),
            std::uint8_t(0x80 | ((x >> 8) & 7) << 4 | ((y >> 8) & 0xF))};
}

// The pattern as a depth-16 (5-6-5) screen shows it, widened back to 8 bits.
inline Rgb Pattern565At(int x, int y)
{
    const Rgb p = PatternAt(x, y);
    // Scales 0..max to 0..255, rounding to nearest: a 5-bit 16 becomes (4080 + 15) / 31 = 132.
    // With the low bits dropped, blocks of 8 columns by 4 rows share one colour, so this pattern
    // places a pixel less exactly than PatternAt().
    auto widen = [](unsigned v, unsigned max) { return std::uint8_t((v * 255 + max / 2) / max); };
    return {widen(p.r >> 3, 31), widen(p.g >> 2, 63), widen(p.b >> 3, 31)};
}

// First differing pixel, or an empty string when the bitmap shows the
// screen at rect through the given pattern (black outside the screen).
template <class Pattern>
inline std::string Mismatch(const Bitmap& grab, const Rect& rect, int screenW, int screenH, Pattern pattern)
{
    // The sizes must agree first, since the loops below walk the grab and take its pixels as those
    // of rect.
    if (grab.width() != rect.width() || grab.height() != rect.height())
        return "size " + std::to_string(grab.width()) + "x" + std::to_string(grab.height());
    for (int y = 0; y < grab.height(); ++y) {
        const std::uint8_t* row = grab.scanLine(y);
        for (int x = 0; x < grab.width(); ++x) {
            const int sx = rect.left + x, sy = rect.top + y;
            // rect may reach past the screen, even to negative coordinates; the pattern is asked
            // only for positions on it.
            const bool on = sx >= 0 && sy >= 0 && sx < screenW && sy < screenH;
            const Rgb want = on ? pattern(sx, sy) : Rgb{};
            // Bitmap rows hold 3 bytes per pixel in the order blue, green, red.
            const Rgb got{row[3 * x + 2], row[3 * x + 1], row[3 * x]};
            if (!(got == want))
                return "pixel (" + std::to_string(x) + ", " + std::to_string(y) + ") = " + std::to_string(got.r) + ","
                    + std::to_string(got.g) + "," + std::to_string(got.b) + ", want " + std::to_string(want.r) + ","
                    + std::to_string(want.g) + "," + std::to_string(want.b);
        }
    }
    return {};
}

// The server handles one connection's requests in order, so once this reply is in, all earlier
// requests on c have taken effect and other connections can see them. Without it a grab on another
// connection could run before the change it is meant to show.
inline void Sync(xcb_connection_t* c)
{
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
}

inline xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    // The 0 has the server create the atom if it does not exist yet. A failed request gives
    // XCB_NONE, and free() accepts the null reply.
    auto* r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = r ? r->atom : XCB_NONE;
    std::free(r);
    return atom;
}

// The constructor only creates the window; map() shows it. Everything made for it belongs to its
// own connection, so it lasts as long as this object.
class TestWindow {
public:
    // A pattern window above everything at (x, y), unless told otherwise.
    struct Options {
        int x = 0, y = 0, width = 100, height = 100;
        bool overrideRedirect = true; // false: managed by the window manager
        bool pattern = true;          // else a solid colour
        std::uint32_t colour = 0;     // 0xRRGGBB, at depth 24
        bool invisibleCursor = false;

        // Not explicit, so a test can pass {0, 0, 1280, 1024} straight to TestWindow. The setters
        // below return the object itself and can be chained.
        Options(int x_, int y_, int width_, int height_) : x(x_), y(y_), width(width_), height(height_) {}
        Options& managed() { overrideRedirect = false; return *this; }
        Options& solid(std::uint32_t rgb) { pattern = false; colour = rgb; return *this; }
        Options& hiddenCursor() { invisibleCursor = true; return *this; }
    };

    TestWindow(const XServer& server, const Options& o) : options_(o)
    {
        c_ = server.connect();
        // On failure c_ stays null and id_ stays XCB_NONE; ok() tells the caller.
        if (!c_)
            return;
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c_)).data;
        id_ = xcb_generate_id(c_);
        std::uint32_t mask = 0;
        std::vector<std::uint32_t> values;
        // The values must follow the order of their mask bits, lowest first: background,
        // override-redirect, cursor. A new attribute has to be slotted in by its bit, or the
        // server reads the values for the wrong attributes.
        if (o.pattern) {
            mask |= XCB_CW_BACK_PIXMAP;
            // As a background, the pixmap is painted by the server itself whenever part of the
            // window is exposed, so nothing here has to handle expose events.
            values.push_back(patternPixmap(screen));
        } else {
            mask |= XCB_CW_BACK_PIXEL;
            values.push_back(o.colour);
        }
        mask |= XCB_CW_OVERRIDE_REDIRECT;
        values.push_back(o.overrideRedirect ? 1 : 0);
        if (o.invisibleCursor) {
            mask |= XCB_CW_CURSOR;
            values.push_back(invisibleCursor());
        }
        xcb_create_window(c_, XCB_COPY_FROM_PARENT, id_, screen->root, std::int16_t(o.x), std::int16_t(o.y),
                          std::uint16_t(o.width), std::uint16_t(o.height), 0, XCB_WINDOW_CLASS_INPUT_OUTPUT,
                          screen->root_visual, mask, values.data());
        // The flags say that both position and size are given by user and program; the array's
        // other fields stay 0. This has to be in place before map(), because a window manager
        // reads the hints when it takes the window over.
        if (!o.overrideRedirect) {
            // Asked-for position and size, which openbox honours.
            std::uint32_t hints[18] = {1 | 2 | 4 | 8, std::uint32_t(o.x), std::uint32_t(o.y),
                                       std::uint32_t(o.width), std::uint32_t(o.height)};
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, id_, XCB_ATOM_WM_NORMAL_HINTS, XCB_ATOM_WM_SIZE_HINTS,
                                32, 18, hints);
            const char title[] = "ekranix test";
            xcb_change_property(c_, XCB_PROP_MODE_REPLACE, id_, XCB_ATOM_WM_NAME, XCB_ATOM_STRING, 8,
                                sizeof title - 1, title);
        }
    }

    ~TestWindow()
    {
        if (c_)
            xcb_disconnect(c_);
    }
    TestWindow(const TestWindow&) = delete;
    TestWindow& operator=(const TestWindow&) = delete;

    // Tells of a broken connection only; an error on a single request, such as a bad window id,
    // does not show here.
    bool ok() const { return c_ && !xcb_connection_has_error(c_); }
    xcb_window_t id() const { return id_; }
    xcb_connection_t* connection() const { return c_; }

    void map()
    {
        // An override-redirect window is mapped once this returns. For a managed one the server
        // passes the request to the window manager, which may map it later, so a test must wait
        // for that separately.
        xcb_map_window(c_, id_);
        Sync(c_);
    }
    void unmap()
    {
        xcb_unmap_window(c_, id_);
        Sync(c_);
    }
    void setCardinals(const char* property, const std::vector<std::uint32_t>& values)
    {
        xcb_change_property(c_, XCB_PROP_MODE_REPLACE, id_, Atom(c_, property), XCB_ATOM_CARDINAL, 32,
                            std::uint32_t(values.size()), values.data());
        Sync(c_);
    }

private:
    xcb_pixmap_t patternPixmap(const xcb_screen_t* screen)
    {
        const int depth = screen->root_depth;
        // Depth 16 takes 2 bytes per pixel; any other depth is treated as 4.
        const int bytes = depth == 16 ? 2 : 4;
        const xcb_pixmap_t pixmap = xcb_generate_id(c_);
        xcb_create_pixmap(c_, std::uint8_t(depth), pixmap, screen->root, std::uint16_t(options_.width),
                          std::uint16_t(options_.height));
        const xcb_gcontext_t gc = xcb_generate_id(c_);
        xcb_create_gc(c_, gc, pixmap, 0, nullptr);
        const std::size_t rowBytes = std::size_t(options_.width) * bytes;
        // The image is sent in bands because a request has a maximum length, which xcb gives in
        // 4-byte units; 64 bytes are kept back for the request's own fields. With a limit of 65535
        // units and 1280 pixels of 4 bytes, (262140 - 64) / 5120 gives 51 rows. At least one row
        // keeps the loop advancing.
        const int bandRows = int(std::clamp<std::size_t>(
            (std::size_t(xcb_get_maximum_request_length(c_)) * 4 - 64) / rowBytes, 1, std::size_t(options_.height)));
        std::vector<std::uint8_t> band;
        for (int y0 = 0; y0 < options_.height; y0 += bandRows) {
            const int rows = std::min(bandRows, options_.height - y0);
            band.assign(rowBytes * rows, 0);
            for (int j = 0; j < rows; ++j) {
                for (int i = 0; i < options_.width; ++i) {
                    // Uses screen coordinates, so the window matches PatternAt() only while it
                    // stands at the position asked for.
                    const Rgb p = PatternAt(options_.x + i, options_.y + y0 + j);
                    std::uint8_t* d = band.data() + j * rowBytes + std::size_t(i) * bytes;
                    if (bytes == 2) {
                        const std::uint16_t v = std::uint16_t((p.r >> 3) << 11 | (p.g >> 2) << 5 | (p.b >> 3));
                        std::memcpy(d, &v, 2);
                    } else {
                        d[0] = p.b;
                        d[1] = p.g;
                        d[2] = p.r;
                    }
                }
            }
            xcb_put_image(c_, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, std::uint16_t(options_.width),
                          std::uint16_t(rows), 0, std::int16_t(y0), 0, std::uint8_t(depth),
                          std::uint32_t(band.size()), band.data());
        }
        xcb_free_gc(c_, gc);
        return pixmap;
    }

    xcb_cursor_t invisibleCursor()
    {
        const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c_)).data->root;
        const xcb_pixmap_t blank = xcb_generate_id(c_);
        // One-bit pixmap serving as both shape and mask of the cursor. A new pixmap's contents are
        // undefined, hence the fill with 0: a mask bit of 0 leaves that pixel undrawn, so the
        // cursor's colours do not matter.
        xcb_create_pixmap(c_, 1, blank, root, 1, 1);
        const xcb_gcontext_t gc = xcb_generate_id(c_);
        const std::uint32_t zero = 0;
        xcb_create_gc(c_, gc, blank, XCB_GC_FOREGROUND, &zero);
        const xcb_rectangle_t all{0, 0, 1, 1};
        xcb_poly_fill_rectangle(c_, blank, gc, 1, &all);
        const xcb_cursor_t cursor = xcb_generate_id(c_);
        xcb_create_cursor(c_, cursor, blank, blank, 0, 0, 0, 0, 0, 0, 0, 0);
        xcb_free_gc(c_, gc);
        return cursor;
    }

    Options options_;
    // Owned by this object and closed in the destructor; connection() only lends it.
    xcb_connection_t* c_ = nullptr;
    xcb_window_t id_ = XCB_NONE;
};

} // namespace ekx::testing
