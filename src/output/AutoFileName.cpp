/*
 * Builds numbered file paths, reserves a path by creating an empty file there, and extracts
 * extensions.
 */
#include "output/AutoFileName.h"

#include "core/Errors.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace ekx {

std::string AutoFileName(const std::string& folder, const std::string& baseName, std::int32_t counter,
                         const std::string& extension)
{
    char digits[16];
    // Pads but never cuts: 7 gives "007", 1234 stays "1234".
    std::snprintf(digits, sizeof digits, "%03d", static_cast<int>(counter));
    return folder + "/" + baseName + "_" + digits + extension;
}

bool ClaimNewFile(const std::string& path)
{
    // O_EXCL makes the check and the creation one step, so two processes can't both claim a path.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    if (errno == EEXIST)
        return false;
    ThrowFileError("Impossible de créer le fichier", path, errno);
}

std::string FileExtension(const std::string& path)
{
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    // In "/a.b/c" the dot belongs to the folder.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return path.substr(dot);
}

} // namespace ekx
