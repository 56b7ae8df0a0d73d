// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/portal/PortalFile.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace ekx {

namespace {

// Tells a file made after a request from one that was there before, by comparing times.
// PortalRequestTime is taken before the request goes out; PortalFileFactsOf later reads the facts
// from the open descriptor, and PortalMadeFileForRequest weighs them against that time.
bool Later(const timespec& a, const timespec& b)
{
    return a.tv_sec != b.tv_sec ? a.tv_sec > b.tv_sec : a.tv_nsec > b.tv_nsec;
}

timespec Time(const struct statx_timestamp& t) { return {time_t(t.tv_sec), long(t.tv_nsec)}; }

} // namespace

timespec PortalRequestTime()
{
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME_COARSE, &now);
    return now;
}

std::optional<PortalFileFacts> PortalFileFactsOf(int fd)
{
    struct statx st {};
    // With an empty path, AT_EMPTY_PATH makes statx describe fd itself, whatever its name now
    // points to.
    if (::statx(fd, "", AT_EMPTY_PATH | AT_STATX_SYNC_AS_STAT, STATX_BASIC_STATS | STATX_BTIME, &st) != 0)
        return std::nullopt;
    PortalFileFacts facts;
    facts.regular = S_ISREG(st.stx_mode);
    facts.owner = st.stx_uid;
    facts.links = st.stx_nlink;
    if (st.stx_mask & STATX_BTIME)
        facts.born = Time(st.stx_btime);
    facts.changed = Time(st.stx_ctime);
    return facts;
}

bool PortalMadeFileForRequest(const PortalFileFacts& facts, uid_t us, timespec requestedAt)
{
    return facts.regular && facts.owner == us && facts.links == 1
        && Later(facts.born.value_or(facts.changed), requestedAt);
}

} // namespace ekx
