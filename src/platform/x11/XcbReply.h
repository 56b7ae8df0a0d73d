// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// xcb's replies, events and errors are malloc'ed blocks the caller frees.
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <type_traits>

namespace ekx::xcb {

struct FreeReply {
    void operator()(void* p) const { std::free(p); }
};
template <class T>
using Reply = std::unique_ptr<T, FreeReply>;

// Waits for a reply; an error (a window that vanished, a missing
// extension) gives null and is freed here rather than left for the owner
// of the connection's event queue to report.
template <class Cookie, class Fn>
auto TakeReply(xcb_connection_t* c, Cookie cookie, Fn fn)
{
    using R = std::remove_pointer_t<decltype(fn(c, cookie, nullptr))>;
    xcb_generic_error_t* error = nullptr;
    R* r = fn(c, cookie, &error);
    std::free(error);
    return Reply<R>(r);
}

// The atom of that name, interned if need be; XCB_ATOM_NONE when the
// server does not answer. An error goes to the event queue, as before.
inline xcb_atom_t Atom(xcb_connection_t* c, const char* name)
{
    Reply<xcb_intern_atom_reply_t> r(
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(name)), name), nullptr));
    return r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
}

} // namespace ekx::xcb
