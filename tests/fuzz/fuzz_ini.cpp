// SPDX-License-Identifier: GPL-3.0-or-later
// libFuzzer target: any bytes read as a settings file give values or
// defaults, and writing our keys into them keeps everything else.
#include "core/settings/IniFile.h"
#include "core/settings/SettingsFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    ekx::IniFile ini = ekx::IniFile::FromText(text);
    if (!ini.Usable()) // beyond the line limit: defaults, never written
        return 0;
    // Read back unchanged before any write.
    if (ini.Text() != text)
        std::abort();
    const ekx::StoredOptions read = ekx::ReadStoredOptions(ini);
    ekx::WriteStoredOptions(ini, read);
    // What was written reads back the same.
    const ekx::StoredOptions again = ekx::ReadStoredOptions(ekx::IniFile::FromText(ini.Text()));
    if (again.jpg_compression != read.jpg_compression || again.largeur_px != read.largeur_px
        || again.size_stylet != read.size_stylet || again.size_surligneur != read.size_surligneur
        || again.png_256 != read.png_256 || again.jpg != read.jpg || again.bmp != read.bmp || again.png_8 != read.png_8)
        std::abort();
    return 0;
}
