#include "core/FileIO.h"

#include "core/Errors.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace ekx {

namespace {

struct Fd {
    int fd = -1;
    ~Fd()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

mode_t CurrentUmask()
{
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
}

} // namespace

void WriteFileAtomic(const std::string& path, const std::vector<ByteSpan>& spans)
{
    const auto slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string tmp = (slash == std::string::npos ? std::string() : dir) + "." + base + ".XXXXXX";

    Fd out;
    out.fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (out.fd < 0)
        ThrowFileError("Impossible d'écrire le fichier", path, errno);
    auto fail = [&](int err) {
        ::unlink(tmp.c_str());
        ThrowFileError("Impossible d'écrire le fichier", path, err);
    };

    // Keep the permissions of a file we replace, else the usual ones.
    struct stat st {};
    const mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());
    ::fchmod(out.fd, mode);

    // One gathered write for all the pieces, resumed wherever a short write stopped.
    std::vector<iovec> parts;
    parts.reserve(spans.size());
    for (const ByteSpan& s : spans)
        if (s.size > 0)
            parts.push_back({const_cast<std::uint8_t*>(s.data), s.size});
    std::size_t next = 0;
    while (next < parts.size()) {
        const int count = static_cast<int>(std::min<std::size_t>(parts.size() - next, IOV_MAX));
        const ssize_t n = ::writev(out.fd, parts.data() + next, count);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            fail(errno);
        }
        std::size_t left = static_cast<std::size_t>(n);
        while (left > 0 && left >= parts[next].iov_len)
            left -= parts[next++].iov_len;
        if (left > 0) {
            parts[next].iov_base = static_cast<std::uint8_t*>(parts[next].iov_base) + left;
            parts[next].iov_len -= left;
        }
    }
    const int fd = out.fd;
    out.fd = -1;
    if (::close(fd) != 0)
        fail(errno);
    if (::rename(tmp.c_str(), path.c_str()) != 0)
        fail(errno);
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path)
{
    Fd in;
    in.fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in.fd < 0)
        ThrowFileError("Impossible de lire le fichier", path, errno);
    std::vector<std::uint8_t> bytes;
    std::uint8_t buf[65536];
    for (;;) {
        const ssize_t n = ::read(in.fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowFileError("Impossible de lire le fichier", path, errno);
        }
        if (n == 0)
            break;
        bytes.insert(bytes.end(), buf, buf + n);
    }
    return bytes;
}

bool FileExists(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
}

bool DeleteFile(const std::string& path)
{
    return ::unlink(path.c_str()) == 0;
}

} // namespace ekx
