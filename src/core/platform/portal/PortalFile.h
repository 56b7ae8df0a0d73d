// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Whether the file a desktop portal answered with is one it made for our
// request, and so ours to remove once read. The portal writes wherever the
// desktop keeps screenshots (GNOME and KDE in the Pictures folder or the
// home folder, xdg-desktop-portal-wlr in /tmp): the place says nothing; the
// file's own facts do.
#include <ctime>
#include <optional>
#include <sys/types.h>

namespace ekx {

struct PortalFileFacts {
    bool regular = false;
    uid_t owner = 0;
    unsigned long links = 0;
    // The birth time where the file system keeps one, else nothing.
    std::optional<timespec> born;
    timespec changed{};
};

// The clock the kernel stamps files with (a tick behind the precise one):
// taken before the request is sent, any file born after it is later.
timespec PortalRequestTime();

// The facts of the file open as fd (statx: birth time where there is one).
std::optional<PortalFileFacts> PortalFileFactsOf(int fd);

// A regular file of `us`, with one name, born strictly after the request
// (its change time where the birth is not kept): a file that existed before
// is never one. Equal times are too close to tell, and so not ours.
bool PortalMadeFileForRequest(const PortalFileFacts& facts, uid_t us, timespec requestedAt);

} // namespace ekx
