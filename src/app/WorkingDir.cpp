/*
 * Works out, creates and checks the user's private folder afresh at each call, then returns its
 * path ready for a file name to be appended. Nothing is cached, so a folder removed in the
 * meantime is made again. The deletion goes through the same checks and stops quietly if they
 * throw.
 */
#include "app/WorkingDir.h"

#include "core/Errors.h"
#include "core/FileIO.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace ekx {

namespace {

std::string BaseFolder(std::string& leaf)
{
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // A relative or empty value counts as unset.
    if (runtime && runtime[0] == '/') {
        leaf = "ekranix";
        return runtime;
    }
    leaf = "ekranix-" + std::to_string(::getuid());
    const char* tmp = std::getenv("TMPDIR");
    return tmp && tmp[0] == '/' ? std::string(tmp) : std::string("/tmp");
}

} // namespace

std::string WorkingDir()
{
    std::string leaf;
    std::string dir = BaseFolder(leaf);
    // A TMPDIR of "/var/tmp//" becomes "/var/tmp"; a lone "/" is kept.
    while (dir.size() > 1 && dir.back() == '/')
        dir.pop_back();
    dir += "/" + leaf;

    // An existing entry is no failure here: the checks below decide whether it can be used.
    if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        ThrowFileError("Impossible de créer le dossier de travail", dir, errno);

    struct stat st {};
    // lstat does not follow a link, so a link is seen as itself and refused.
    if (::lstat(dir.c_str(), &st) != 0)
        ThrowFileError("Dossier de travail inaccessible", dir, errno);
    if (S_ISLNK(st.st_mode) || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        throw Error("Le dossier de travail « " + dir
                    + " » n'est pas un dossier privé de l'utilisateur (lien symbolique, fichier ou autre "
                      "propriétaire) : il ne sera pas utilisé.");
    // Mode 0755 leaves 055 under the mask and is tightened; 0700 leaves 0.
    if ((st.st_mode & 077) != 0 && ::chmod(dir.c_str(), 0700) != 0)
        ThrowFileError("Impossible de protéger le dossier de travail", dir, errno);
    return dir + "/";
}

void DeleteWorkingFiles()
{
    std::string dir;
    try {
        dir = WorkingDir();
    } catch (const Error&) {
        return; // nothing of ours can be there
    }
    for (const char* name : kWorkingFiles)
        if (FileExists(dir + name))
            DeleteFile(dir + name);
}

} // namespace ekx
