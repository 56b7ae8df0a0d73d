// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Numbered file names of automatic saving, and claiming a new name.
#include "core/FileIO.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ekx {

// folder + "/" + baseName + "_" + counter with at least three digits + ext,
// e.g. "/home/me/shots/cap_007.png". Neither part is trimmed.
std::string AutoFileName(const std::string& folder, const std::string& baseName, std::int32_t counter,
                         const std::string& extension);

// Writes the bytes under the first name AutoFileName(folder, baseName, n,
// extension) that no file has, n from counter on, and leaves counter at the
// number taken. The file appears complete under its name or not at all: the
// number is claimed in the same step as the data is published, so a file
// appearing meanwhile is never replaced and a kill leaves no empty or
// partial numbered file. Returns the path; throws Error naming the file.
std::string WriteNumberedFile(const std::string& folder, const std::string& baseName, std::int32_t& counter,
                              const std::string& extension, const std::vector<ByteSpan>& parts);

// The extension of a file name: from its last "." after the last "/", the
// dot included; empty when there is none.
std::string FileExtension(const std::string& path);

} // namespace ekx
