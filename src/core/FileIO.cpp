// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/FileIO.h"

#include "core/Errors.h"
#include "core/UniqueFd.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <string_view>

namespace ekx {

namespace {

mode_t CurrentUmask()
{
    const mode_t m = ::umask(0);
    ::umask(m);
    return m;
}

std::string FolderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string BaseOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The file a path names once every symbolic link on its last component is
// followed (the target need not exist yet).
std::string FollowLinks(const std::string& path)
{
    std::string target = path;
    for (int hops = 0; hops < 40; ++hops) {
        struct stat st {};
        if (::lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return target;
        std::string link(PATH_MAX, '\0');
        const ssize_t n = ::readlink(target.c_str(), link.data(), link.size());
        if (n < 0)
            ThrowFileError("Impossible d'écrire le fichier", path, errno);
        link.resize(std::size_t(n));
        target = link.front() == '/' ? link : FolderOf(target) + "/" + link;
    }
    ThrowFileError("Impossible d'écrire le fichier", path, ELOOP);
}

// Six random letters or digits for a temporary name.
std::string RandomSuffix()
{
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char bytes[6] = {};
    if (::getrandom(bytes, sizeof bytes, 0) != sizeof bytes)
        for (unsigned char& b : bytes)
            b = static_cast<unsigned char>(std::rand());
    std::string out;
    for (unsigned char b : bytes)
        out += kAlphabet[b % (sizeof kAlphabet - 1)];
    return out;
}

// A new or replaced name is an entry of its folder: it is durable once the
// folder is. Some file systems cannot flush a folder; the data is flushed
// all the same, so this one is best effort.
void SyncFolderOf(const std::string& path)
{
    const UniqueFd fd(::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (fd)
        (void)::fsync(fd.get());
}

// The hidden name a complete file has for a moment before it takes its
// place, or while it is written where unnamed files cannot be: ".NAME" then
// this mark and six letters, so that a kill's leftover is known as ours.
constexpr std::string_view kWorkingMark = ".ekranix-";
constexpr std::size_t kWorkingSuffix = 6;
// A working name older than this was left by a process that died: one that
// is still writing keeps touching its file, and the step between the link
// and the rename takes no time.
constexpr time_t kStaleSeconds = 10 * 60;

std::string WorkingName(const std::string& folder, const std::string& shown, const std::string& suffix)
{
    return folder + "/." + BaseOf(shown) + std::string(kWorkingMark) + suffix;
}

bool IsWorkingName(std::string_view name)
{
    if (name.size() < 1 + 1 + kWorkingMark.size() + kWorkingSuffix || name.front() != '.')
        return false;
    const std::string_view tail = name.substr(name.size() - kWorkingSuffix);
    const std::string_view mark = name.substr(name.size() - kWorkingSuffix - kWorkingMark.size(), kWorkingMark.size());
    return mark == kWorkingMark
        && std::all_of(tail.begin(), tail.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
}

} // namespace

void RemoveStaleWorkingFiles(const std::string& folder)
{
    DIR* dir = ::opendir(folder.c_str());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    const time_t now = ::time(nullptr);
    while (const dirent* entry = ::readdir(dir)) {
        if (!IsWorkingName(entry->d_name))
            continue;
        struct stat st {};
        // Only a regular file of ours, untouched for long: never a link,
        // never another user's, never one being written.
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
            && st.st_uid == ::geteuid() && now - st.st_mtime > kStaleSeconds)
            ::unlinkat(dirFd, entry->d_name, 0);
    }
    ::closedir(dir);
}

UnnamedFile::UnnamedFile(const std::string& folder, const std::string& shownName)
    : folder_(folder.empty() ? std::string(".") : folder), shown_(shownName)
{
    // What an earlier save into this folder may have left when it was killed.
    RemoveStaleWorkingFiles(folder_);
    fd_ = ::open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ >= 0)
        return;
    // File systems without unnamed files (FAT, some network ones): a hidden
    // name of our own, removed unless the file is published.
    tmpName_ = WorkingName(folder_, shown_, "XXXXXX");
    fd_ = ::mkostemp(tmpName_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        const int err = errno;
        tmpName_.clear();
        ThrowFileError("Impossible d'écrire le fichier", shown_, err);
    }
    ::fchmod(fd_, 0666 & ~CurrentUmask());
}

UnnamedFile::~UnnamedFile()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (!tmpName_.empty())
        ::unlink(tmpName_.c_str());
}

void UnnamedFile::write(const std::vector<ByteSpan>& spans)
{
    // One gathered write for all the pieces, resumed wherever a short write stopped.
    std::vector<iovec> parts;
    parts.reserve(spans.size());
    for (const ByteSpan& s : spans)
        if (s.size > 0)
            parts.push_back({const_cast<std::uint8_t*>(s.data), s.size});
    std::size_t next = 0;
    while (next < parts.size()) {
        const int count = static_cast<int>(std::min<std::size_t>(parts.size() - next, IOV_MAX));
        const ssize_t n = ::writev(fd_, parts.data() + next, count);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowFileError("Impossible d'écrire le fichier", shown_, errno);
        }
        std::size_t left = static_cast<std::size_t>(n);
        while (left > 0 && left >= parts[next].iov_len)
            left -= parts[next++].iov_len;
        if (left > 0) {
            parts[next].iov_base = static_cast<std::uint8_t*>(parts[next].iov_base) + left;
            parts[next].iov_len -= left;
        }
    }
}

void UnnamedFile::setMode(mode_t mode)
{
    ::fchmod(fd_, mode);
}

void UnnamedFile::setOwner(uid_t uid, gid_t gid)
{
    struct stat st {};
    if (::fstat(fd_, &st) == 0 && (st.st_uid != uid || st.st_gid != gid))
        if (::fchown(fd_, uid, gid) != 0 && ::fchown(fd_, uid_t(-1), gid) != 0)
            return; // the file stays ours: all a writer that is not root can do
}

void UnnamedFile::flush()
{
    if (closed_ || flushed_)
        return;
    // Without it, the name can reach the disk before the data: after a power
    // cut, an empty file under a name already printed. The data and its size
    // are what counts here; times and the name follow with the folder.
    if (::fdatasync(fd_) != 0 && errno != EINVAL && errno != EROFS)
        ThrowFileError("Impossible d'écrire le fichier", shown_, errno);
    flushed_ = true;
}

void UnnamedFile::close()
{
    if (closed_)
        return;
    closed_ = true;
    const int fd = fd_;
    fd_ = -1;
    // Late write errors (full disk on some file systems) show up here.
    if (::close(fd) != 0)
        ThrowFileError("Impossible d'écrire le fichier", shown_, errno);
}

bool UnnamedFile::publishNew(const std::string& path)
{
    if (!link(path, path))
        return false;
    SyncFolderOf(path);
    return true;
}

bool UnnamedFile::link(const std::string& path, const std::string& shown)
{
    flush();
    if (tmpName_.empty()) {
        // Linking a descriptor by itself needs a privilege; through /proc it
        // does not.
        int done = ::linkat(fd_, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH);
        if (done != 0 && errno != EEXIST) {
            const std::string self = "/proc/self/fd/" + std::to_string(fd_);
            done = ::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW);
        }
        if (done != 0) {
            if (errno == EEXIST)
                return false;
            ThrowFileError("Impossible d'écrire le fichier", shown, errno);
        }
        try {
            close();
        } catch (...) {
            ::unlink(path.c_str());
            throw;
        }
        return true;
    }

    close();
    if (::renameat2(AT_FDCWD, tmpName_.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) {
        tmpName_.clear();
        return true;
    }
    if (errno == EEXIST)
        return false;
    if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP)
        ThrowFileError("Impossible d'écrire le fichier", path, errno);
    // No exclusive rename here: a hard link fails as well when the name is taken.
    if (::link(tmpName_.c_str(), path.c_str()) == 0) {
        ::unlink(tmpName_.c_str());
        tmpName_.clear();
        return true;
    }
    if (errno == EEXIST)
        return false;
    if (errno != EPERM && errno != EOPNOTSUPP)
        ThrowFileError("Impossible d'écrire le fichier", path, errno);
    // Neither (FAT): claim the name, then move the complete file onto it.
    const int claim = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (claim < 0) {
        if (errno == EEXIST)
            return false;
        ThrowFileError("Impossible d'écrire le fichier", path, errno);
    }
    ::close(claim);
    if (::rename(tmpName_.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(path.c_str());
        ThrowFileError("Impossible d'écrire le fichier", path, err);
    }
    tmpName_.clear();
    return true;
}

void UnnamedFile::publishOver(const std::string& path)
{
    if (tmpName_.empty()) {
        // A name of its own first (the file is complete by now), then the
        // rename that replaces the target in one step.
        std::string temporary;
        for (int attempt = 0;; ++attempt) {
            temporary = WorkingName(FolderOf(path), path, RandomSuffix());
            if (link(temporary, path))
                break;
            if (attempt == 100)
                ThrowFileError("Impossible d'écrire le fichier", path, EEXIST);
        }
        if (::rename(temporary.c_str(), path.c_str()) != 0) {
            const int err = errno;
            ::unlink(temporary.c_str());
            ThrowFileError("Impossible d'écrire le fichier", path, err);
        }
        SyncFolderOf(path);
        return;
    }
    flush();
    close();
    if (::rename(tmpName_.c_str(), path.c_str()) != 0)
        ThrowFileError("Impossible d'écrire le fichier", path, errno);
    tmpName_.clear();
    SyncFolderOf(path);
}

void WriteFileAtomic(const std::string& path, const std::vector<ByteSpan>& spans)
{
    // A link stays a link: its target is what the user means to replace.
    const std::string target = FollowLinks(path);
    struct stat st {};
    const bool exists = ::stat(target.c_str(), &st) == 0;
    if (exists) {
        if (!S_ISREG(st.st_mode))
            throw Error("Impossible d'écrire le fichier « " + path + " » : ce n'est pas un fichier ordinaire.");
        // Replacing goes through the folder: a file the user has protected
        // (or may not write at all) would be replaced all the same.
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) {
            if (errno == EACCES || errno == EPERM)
                throw Error("Impossible d'écrire le fichier « " + path
                            + " » : il est protégé en écriture, il n'est pas remplacé.");
            ThrowFileError("Impossible d'écrire le fichier", path, errno);
        }
    }
    UnnamedFile out(FolderOf(target), path);
    out.write(spans);
    if (exists) {
        out.setOwner(st.st_uid, st.st_gid);
        out.setMode(st.st_mode & 07777);
    }
    out.publishOver(target);
}

std::vector<std::uint8_t> ReadWholeFd(int fd, const std::string& name, std::size_t maxSize)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        ThrowFileError("Impossible de lire le fichier", name, errno);
    if (!S_ISREG(st.st_mode))
        throw Error("Impossible de lire le fichier « " + name + " » : ce n'est pas un fichier ordinaire.");
    auto tooLarge = [&] {
        throw Error("Impossible de lire le fichier « " + name + " » : il dépasse " + std::to_string(maxSize >> 20)
                    + " Mio.");
    };
    if (std::uint64_t(st.st_size) > maxSize)
        tooLarge();
    std::vector<std::uint8_t> bytes;
    bytes.reserve(std::size_t(st.st_size));
    std::uint8_t buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ThrowFileError("Impossible de lire le fichier", name, errno);
        }
        if (n == 0)
            break;
        bytes.insert(bytes.end(), buf, buf + n);
        if (bytes.size() > maxSize) // it grew meanwhile
            tooLarge();
    }
    return bytes;
}

std::vector<std::uint8_t> ReadWholeFile(const std::string& path, std::size_t maxSize)
{
    // Non-blocking: opening a FIFO would otherwise wait for a writer.
    const UniqueFd in(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!in) {
        if (errno == ELOOP)
            throw Error("Impossible de lire le fichier « " + path + " » : c'est un lien symbolique.");
        ThrowFileError("Impossible de lire le fichier", path, errno);
    }
    return ReadWholeFd(in.get(), path, maxSize);
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size)
{
    return TransferAll(size, [&](std::size_t at, std::size_t left) { return ::write(fd, data + at, left); });
}

std::string FindOnPath(std::string_view name)
{
    const char* path = std::getenv("PATH");
    if (!path)
        return {};
    std::string_view rest = path;
    for (;;) {
        const std::size_t colon = rest.find(':');
        std::string dir(rest.substr(0, colon));
        if (dir.empty())
            dir = ".";
        const std::string candidate = dir + "/" + std::string(name);
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
        if (colon == std::string_view::npos)
            return {};
        rest.remove_prefix(colon + 1);
    }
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
