// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/WorkingDir.h"

#include "core/Errors.h"
#include "core/FileIO.h"
#include "core/UniqueFd.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <vector>

namespace ekx {

namespace {

constexpr const char* kInstancePrefix = "instance-";
constexpr std::size_t kSuffixLength = 6; // mkdtemp, mkstemp

struct Preferred {
    std::string path;   // the private folder we look for first
    bool shared = false; // in the shared temporary folder: another user may have taken the name
    std::string tmp;    // that temporary folder
};

std::string WithoutTrailingSlashes(std::string s)
{
    while (s.size() > 1 && s.back() == '/')
        s.pop_back();
    return s;
}

std::string UserPrefix() { return "ekranix-" + std::to_string(::getuid()); }

Preferred PreferredFolder()
{
    Preferred p;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/') {
        p.path = WithoutTrailingSlashes(runtime) + "/ekranix";
        return p;
    }
    const char* tmp = std::getenv("TMPDIR");
    p.tmp = WithoutTrailingSlashes(tmp && tmp[0] == '/' ? tmp : "/tmp");
    p.path = (p.tmp == "/" ? "" : p.tmp) + "/" + UserPrefix();
    p.shared = true;
    return p;
}

bool Private(const struct stat& st) { return S_ISDIR(st.st_mode) && st.st_uid == ::getuid(); }

bool EndsWithSuffix(const std::string& name, const std::string& prefix)
{
    if (name.size() != prefix.size() + kSuffixLength || name.compare(0, prefix.size(), prefix) != 0)
        return false;
    for (std::size_t i = prefix.size(); i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// Creates the folder when missing and checks it: false when the name is
// held by something that is not a folder of the user's.
bool EnsurePrivateFolder(const std::string& dir)
{
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        ThrowFileError("Impossible de créer le dossier de travail", dir, errno);
    struct stat st {};
    if (::lstat(dir.c_str(), &st) != 0)
        ThrowFileError("Dossier de travail inaccessible", dir, errno);
    if (!Private(st))
        return false;
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0)
        ThrowFileError("Impossible de protéger le dossier de travail", dir, errno);
    return true;
}

std::vector<std::string> Entries(int dirFd)
{
    std::vector<std::string> names;
    const int copy = ::dup(dirFd);
    if (copy < 0)
        return names;
    DIR* d = ::fdopendir(copy);
    if (!d) {
        ::close(copy);
        return names;
    }
    ::rewinddir(d);
    while (const dirent* e = ::readdir(d))
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            names.emplace_back(e->d_name);
    ::closedir(d);
    return names;
}

// Everything inside the folder, without following any link.
void RemoveContents(int dirFd)
{
    for (const std::string& name : Entries(dirFd)) {
        if (::unlinkat(dirFd, name.c_str(), 0) == 0 || (errno != EISDIR && errno != EPERM))
            continue;
        {
            const UniqueFd sub(::openat(dirFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!sub)
                continue;
            RemoveContents(sub.get());
        }
        ::unlinkat(dirFd, name.c_str(), AT_REMOVEDIR);
    }
}

// A folder made earlier in the shared temporary folder because someone
// else held our usual name, else a fresh one.
std::string FallbackFolder(const std::string& tmp)
{
    const std::string prefix = UserPrefix() + "-";
    if (const UniqueFd tmpFd(::open(tmp.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); tmpFd) {
        for (const std::string& name : Entries(tmpFd.get())) {
            struct stat st {};
            if (EndsWithSuffix(name, prefix) && ::fstatat(tmpFd.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
                && Private(st) && (st.st_mode & 077) == 0)
                return tmp + "/" + name;
        }
    }
    std::string dir = tmp + "/" + prefix + "XXXXXX";
    if (!::mkdtemp(dir.data()))
        ThrowFileError("Impossible de créer le dossier de travail", tmp + "/" + prefix + "XXXXXX", errno);
    return dir;
}

std::string PrivateFolder(const Preferred& p)
{
    if (EnsurePrivateFolder(p.path))
        return p.path;
    if (p.shared)
        return FallbackFolder(p.tmp);
    throw Error("Le dossier de travail « " + p.path
                + " » n'est pas un dossier privé de l'utilisateur (lien symbolique, fichier ou autre "
                  "propriétaire) : il ne sera pas utilisé.");
}

// Folders of instances that ended without removing theirs (killed, crashed):
// nobody holds their lock any more. Also the files of the older layout,
// which kept the working files in the private folder itself.
void RemoveStale(const std::string& base)
{
    const UniqueFd baseDir(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!baseDir)
        return;
    const int baseFd = baseDir.get();
    for (const std::string& name : Entries(baseFd)) {
        struct stat st {};
        if (EndsWithSuffix(name, kInstancePrefix)) {
            const UniqueFd fd(::openat(baseFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!fd)
                continue;
            // The lock is held for as long as we remove: an instance making
            // its folder right now cannot take it meanwhile.
            if (::fstat(fd.get(), &st) == 0 && Private(st) && ::flock(fd.get(), LOCK_EX | LOCK_NB) == 0) {
                RemoveContents(fd.get());
                ::unlinkat(baseFd, name.c_str(), AT_REMOVEDIR);
            }
            continue;
        }
        bool old = EndsWithSuffix(name, kClipboardFilePrefix);
        for (const char* file : kWorkingFiles)
            old = old || name == file;
        if (old && ::fstatat(baseFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode)
            && st.st_uid == ::getuid())
            ::unlinkat(baseFd, name.c_str(), 0);
    }
}

struct Instance {
    std::string key;  // the preferred folder it was made for
    std::string base; // the private folder it is in
    std::string dir;  // its own folder
    int fd = -1;      // that folder, locked while we run
    pid_t owner = -1; // a child made by fork without exec is another instance

    ~Instance() { remove(); }

    void remove()
    {
        if (fd < 0)
            return;
        if (owner == ::getpid()) {
            RemoveContents(fd);
            ::rmdir(dir.c_str());
        }
        ::close(fd);
        fd = -1;
        key.clear();
        base.clear();
        dir.clear();
    }

    bool stillThere() const
    {
        struct stat held {}, named {};
        return fd >= 0 && ::fstat(fd, &held) == 0 && held.st_nlink > 0 && ::lstat(dir.c_str(), &named) == 0
            && held.st_dev == named.st_dev && held.st_ino == named.st_ino;
    }

    void create(const std::string& inBase)
    {
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string made = inBase + "/" + kInstancePrefix + "XXXXXX";
            if (!::mkdtemp(made.data()))
                ThrowFileError("Impossible de créer le dossier de travail", inBase, errno);
            UniqueFd held(::open(made.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!held)
                continue;
            // Another instance cleaning up may have taken it for a stale one
            // between mkdtemp and flock: then it is gone, or going.
            struct stat st {};
            if (::flock(held.get(), LOCK_EX | LOCK_NB) != 0 || ::fstat(held.get(), &st) != 0 || st.st_nlink == 0)
                continue;
            base = inBase;
            dir = made;
            fd = held.release();
            owner = ::getpid();
            return;
        }
        throw Error("Impossible de créer le dossier de travail dans « " + inBase + " ».");
    }
};

Instance& Current()
{
    static Instance instance;
    return instance;
}

} // namespace

std::string WorkingDir()
{
    Instance& instance = Current();
    const Preferred preferred = PreferredFolder();
    if (instance.fd >= 0 && instance.owner == ::getpid() && instance.key == preferred.path && instance.stillThere()) {
        // Checked again each time: the private folder must still be ours.
        if (!EnsurePrivateFolder(instance.base))
            instance.remove();
        else
            return instance.dir + "/";
    }
    instance.remove();
    const std::string base = PrivateFolder(preferred);
    RemoveStale(base);
    instance.create(base);
    instance.key = preferred.path;
    return instance.dir + "/";
}

std::string SessionFolder()
{
    return PrivateFolder(PreferredFolder());
}

void DeleteWorkingFiles()
{
    const Instance& instance = Current();
    if (instance.fd < 0 || instance.owner != ::getpid())
        return; // nothing of ours can be there
    for (const char* name : kWorkingFiles)
        ::unlinkat(instance.fd, name, 0);
}

void RemoveWorkingFolder()
{
    Current().remove();
}

int TakeClipboardFile(const std::string& path)
{
    const auto fileSlash = path.rfind('/');
    if (fileSlash == std::string::npos || fileSlash == 0)
        return -1;
    const std::string file = path.substr(fileSlash + 1);
    const auto instanceSlash = path.rfind('/', fileSlash - 1);
    if (instanceSlash == std::string::npos || instanceSlash == 0)
        return -1;
    const std::string instance = path.substr(instanceSlash + 1, fileSlash - instanceSlash - 1);
    const std::string base = path.substr(0, instanceSlash);
    if (!EndsWithSuffix(file, kClipboardFilePrefix) || !EndsWithSuffix(instance, kInstancePrefix))
        return -1;

    // Only the private folder this environment gives, or our fallback one.
    const Preferred preferred = PreferredFolder();
    const auto baseSlash = base.rfind('/');
    const bool fallback = preferred.shared && baseSlash != std::string::npos
        && base.substr(0, baseSlash) == (preferred.tmp == "/" ? "" : preferred.tmp)
        && EndsWithSuffix(base.substr(baseSlash + 1), UserPrefix() + "-");
    if (base != preferred.path && !fallback)
        return -1;

    auto privateFolder = [](int fd) {
        struct stat st {};
        return fd >= 0 && ::fstat(fd, &st) == 0 && Private(st) && (st.st_mode & 077) == 0;
    };
    const UniqueFd baseFd(::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    const UniqueFd instanceFd(privateFolder(baseFd.get())
        ? ::openat(baseFd.get(), instance.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)
        : -1);
    if (privateFolder(instanceFd.get())) {
        UniqueFd opened(::openat(instanceFd.get(), file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
        const int fd = opened.get();
        struct stat held {}, named {};
        if (fd >= 0 && ::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::getuid()
            && held.st_nlink == 1 && (held.st_mode & 077) == 0
            && ::fstatat(instanceFd.get(), file.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev
            && named.st_ino == held.st_ino && ::unlinkat(instanceFd.get(), file.c_str(), 0) == 0)
            return opened.release();
    }
    return -1;
}

} // namespace ekx
