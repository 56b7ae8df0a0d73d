// SPDX-License-Identifier: GPL-3.0-or-later
#include "cli/Output.h"

#include "core/Quoted.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ekx {

int Fail(int status, const std::string& text)
{
    std::fprintf(stderr, "ekranix : %s\n", OneLine(text).c_str());
    return status;
}

int FailLines(int status, const std::string& text)
{
    std::size_t start = 0;
    // With "a\nb", Fail gets "a", start moves to 2, and "b" is left for the return below.
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        Fail(status, text.substr(start, end - start));
    return Fail(status, text.substr(start));
}

void Note(const std::string& text) { std::fprintf(stderr, "ekranix : %s\n", OneLine(text).c_str()); }

int FinishOutput(int status)
{
    errno = 0;
    if (std::fflush(stdout) == 0 && !std::ferror(stdout))
        return status;
    // An earlier failed write may leave only the stream's error flag: the flush then succeeds with
    // errno still 0, and EIO is reported.
    const int err = errno ? errno : EIO;
    // The caller's status is dropped for 2 here.
    return Fail(2, std::string("impossible d'écrire sur la sortie standard : ") + std::strerror(err) + ".");
}

} // namespace ekx
