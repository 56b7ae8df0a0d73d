#pragma once
// Numbered file names of automatic saving, and claiming a new name.
#include <cstdint>
#include <string>

namespace ekx {

// folder + "/" + baseName + "_" + counter with at least three digits + ext,
// e.g. "/home/me/shots/cap_007.png". Neither part is trimmed.
std::string AutoFileName(const std::string& folder, const std::string& baseName, std::int32_t counter,
                         const std::string& extension);

// Creates the file empty if no file of that name exists, atomically: true
// when it is now ours, false when it was already there. Throws Error naming
// the file when it cannot be created for another reason.
bool ClaimNewFile(const std::string& path);

// The extension of a file name: from its last "." after the last "/", the
// dot included; empty when there is none.
std::string FileExtension(const std::string& path);

} // namespace ekx
