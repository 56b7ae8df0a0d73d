// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/SettingsFile.h"

#include <cstdlib>
#include <filesystem>
#include <pwd.h>
#include <unistd.h>

namespace ekx {

namespace {
constexpr const char* kSection = "Options";
constexpr const char* kFileName = "Ekranix.ini";
} // namespace

// The defaults passed here repeat the member initialisers of StoredOptions. Change both together,
// or a fresh StoredOptions and one read from an empty file will differ.
StoredOptions ReadStoredOptions(const IniFile& ini)
{
    StoredOptions o;
    o.png_256 = ini.ReadBool(kSection, "png_256", true);
    o.jpg = ini.ReadBool(kSection, "jpg", false);
    o.bmp = ini.ReadBool(kSection, "bmp", false);
    o.png_8 = ini.ReadBool(kSection, "png_8", false);
    o.jpg_compression = ini.ReadInteger(kSection, "jpg_compression", 100);
    o.size_stylet = ini.ReadInteger(kSection, "size_stylet", 3);
    o.size_surligneur = ini.ReadInteger(kSection, "size_surligneur", 16);
    o.largeur_px = ini.ReadInteger(kSection, "largeur_px", 400);
    o.langues_texte = ini.ReadString(kSection, "langues_texte", "");
    return o;
}

void WriteStoredOptions(IniFile& ini, const StoredOptions& o)
{
    // A new key goes to the end of its section, so in a new file the order of these calls becomes
    // the order of the lines.
    ini.WriteBool(kSection, "jpg", o.jpg);
    ini.WriteBool(kSection, "bmp", o.bmp);
    ini.WriteBool(kSection, "png_8", o.png_8);
    ini.WriteBool(kSection, "png_256", o.png_256);
    // Lower case, as it always was: names match without regard to case.
    ini.WriteInteger("options", "jpg_compression", o.jpg_compression);
    ini.WriteInteger(kSection, "size_stylet", o.size_stylet);
    ini.WriteInteger(kSection, "size_surligneur", o.size_surligneur);
    ini.WriteInteger(kSection, "largeur_px", o.largeur_px);
    // The second test lets an emptied choice replace a stored one; without it an old "fra+deu"
    // would stay in the file and be read again.
    if (!o.langues_texte.empty() || ini.ReadValue(kSection, "langues_texte"))
        ini.WriteString(kSection, "langues_texte", o.langues_texte);
}

std::string SettingsFilePath(const std::string& exeFolder)
{
    namespace fs = std::filesystem;
    fs::path folder = exeFolder;
    if (folder.empty()) {
        std::error_code ec;
        // On an error the path comes back empty and so does its parent, which skips the search
        // beside the executable.
        folder = fs::read_symlink("/proc/self/exe", ec).parent_path();
    }
    if (!folder.empty()) {
        std::error_code ec;
        const fs::path beside = folder / kFileName;
        // With ec a folder that can't be examined gives false instead of throwing, and the search
        // goes on to the configuration folder.
        if (fs::is_regular_file(beside, ec))
            return beside.string();
    }
    fs::path config;
    // Relative values are to be ignored, as the base directory rules say.
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && x[0] == '/')
        config = x;
    else {
        const char* home = std::getenv("HOME");
        if (!home || home[0] != '/') {
            // The passwd entry lies in storage the C library reuses, so home is copied into a path
            // before any other lookup.
            const passwd* pw = ::getpwuid(::getuid());
            home = pw && pw->pw_dir ? pw->pw_dir : "/tmp";
        }
        config = fs::path(home) / ".config";
    }
    return (config / "ekranix" / kFileName).string();
}

} // namespace ekx
