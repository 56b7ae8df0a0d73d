#include "core/FileIO.h"

#include "core/Errors.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

void WriteFileAtomic(const std::string& path, const std::uint8_t* data, std::size_t size)
{
    const auto slash = path.rfind('/');
    const std::string dir = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    std::string tmp = (slash == std::string::npos ? std::string() : dir) + "." + base + ".XXXXXX";

    Fd out;
    out.fd = ::mkstemp(tmp.data());
    if (out.fd < 0)
        ThrowFileError("Impossible d'écrire le fichier", path, errno);

    // Keep the permissions of a file we replace, else the usual ones.
    struct stat st {};
    const mode_t mode = ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : (0666 & ~CurrentUmask());
    ::fchmod(out.fd, mode);

    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(out.fd, data + done, size - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int err = errno;
            ::unlink(tmp.c_str());
            ThrowFileError("Impossible d'écrire le fichier", path, err);
        }
        done += static_cast<std::size_t>(n);
    }
    const int fd = out.fd;
    out.fd = -1;
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        ThrowFileError("Impossible d'écrire le fichier", path, err);
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(tmp.c_str());
        ThrowFileError("Impossible d'écrire le fichier", path, err);
    }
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
