// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A private temporary folder removed at the end of the test.
#include "core/app/WorkingDir.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace ekx::testing {

// A whole file as text; empty when it cannot be read.
inline std::string Slurp(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

class TempDir {
public:
    TempDir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "ekranix-test-XXXXXX").string();
        path_ = ::mkdtemp(tmpl.data());
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Points the working folder at a fresh private folder for one test.
class PrivateRuntimeDir {
public:
    // The settings file goes there too: tests never read the user's own.
    PrivateRuntimeDir()
    {
        ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (dir_.path() + "/config").c_str(), 1);
    }
    // Path of a working file; the working folder is created as the program does.
    std::string workingFile(const std::string& name) const { return WorkingDir() + name; }
    const TempDir& dir() const { return dir_; }

private:
    TempDir dir_;
};

} // namespace ekx::testing
