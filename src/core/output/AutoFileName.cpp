// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/output/AutoFileName.h"

#include "core/Errors.h"

#include <climits>
#include <cstdio>

namespace ekx {

// Builds numbered file names and publishes data under the first free one. WriteNumberedFile writes
// the bytes once to an unnamed file, then tries successive names until one can be published.
std::string AutoFileName(const std::string& folder, const std::string& baseName, std::int32_t counter,
                         const std::string& extension)
{
    char digits[16];
    // The width is a minimum: 7 gives 007, 1234 stays 1234.
    std::snprintf(digits, sizeof digits, "%03d", static_cast<int>(counter));
    return folder + "/" + baseName + "_" + digits + extension;
}

std::string WriteNumberedFile(const std::string& folder, const std::string& baseName, std::int32_t& counter,
                              const std::string& extension, const std::vector<ByteSpan>& parts)
{
    UnnamedFile file(folder, AutoFileName(folder, baseName, counter, extension));
    file.write(parts);
    for (;;) {
        const std::string path = AutoFileName(folder, baseName, counter, extension);
        if (file.publishNew(path))
            return path;
        // Tested before the increment, because signed overflow is undefined.
        if (counter == INT32_MAX)
            throw Error("Plus aucun nom libre pour « " + path + " ».");
        ++counter;
    }
}

std::string FileExtension(const std::string& path)
{
    const auto slash = path.rfind('/');
    const auto dot = path.rfind('.');
    // A dot in a folder name does not count: "/a.b/c" has no extension.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return {};
    return path.substr(dot);
}

} // namespace ekx
