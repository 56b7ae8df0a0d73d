// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: the settings file as the program reads it, from bytes
// on disk through the reader with its type, size and line limits. What is
// read is either refused whole (defaults, never overwritten) or kept byte
// for byte, and writing our keys back reads the same values.
#include "core/settings/IniFile.h"
#include "core/settings/SettingsFile.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

namespace {

// A private folder for the file, removed when the run ends.
struct Folder {
    std::string path;
    Folder()
    {
        char name[] = "/tmp/ekranix-fuzz-ini-XXXXXX";
        if (!::mkdtemp(name))
            std::abort();
        path = name;
    }
    ~Folder()
    {
        ::unlink((path + "/Ekranix.ini").c_str());
        ::rmdir(path.c_str());
    }
};

const std::string& FolderPath()
{
    static const Folder folder;
    return folder.path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = FolderPath() + "/Ekranix.ini";
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || (size > 0 && ::write(fd, data, size) != ssize_t(size)))
        std::abort();
    ::close(fd);

    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnds = std::size_t(std::count(text.begin(), text.end(), '\n'));
    const ekx::IniFile ini(path);
    const bool withinLimits = size <= ekx::IniFile::kMaxFileSize && lineEnds <= ekx::IniFile::kMaxLines;
    if (ini.Usable() != withinLimits)
        std::abort();
    if (!ini.Usable()) {
        if (ini.Text() != "") // refused whole: the defaults
            std::abort();
        return 0;
    }
    if (ini.Text() != text)
        std::abort();

    ekx::IniFile copy = ini;
    const ekx::StoredOptions read = ekx::ReadStoredOptions(copy);
    ekx::WriteStoredOptions(copy, read);
    copy.UpdateFile();
    const ekx::StoredOptions again = ekx::ReadStoredOptions(ekx::IniFile(path));
    if (again.jpg_compression != read.jpg_compression || again.largeur_px != read.largeur_px
        || again.size_stylet != read.size_stylet || again.size_surligneur != read.size_surligneur
        || again.png_256 != read.png_256 || again.jpg != read.jpg || again.bmp != read.bmp || again.png_8 != read.png_8)
        std::abort();
    return 0;
}
