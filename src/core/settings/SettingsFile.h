// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The options kept in "Ekranix.ini", and where that file lives.
#include "core/settings/IniFile.h"

#include <cstdint>
#include <string>

namespace ekx {

struct StoredOptions {
    bool png_256 = true;
    bool jpg = false;
    bool bmp = false;
    bool png_8 = false;
    std::int32_t jpg_compression = 100;
    std::int32_t size_stylet = 3;
    std::int32_t size_surligneur = 16;
    std::int32_t largeur_px = 400;
    // The languages of "Copier le texte" and --text ("fra+deu"); empty for
    // the desktop's language with English.
    std::string langues_texte;
};

// Every key from section "Options", with its default when unusable.
StoredOptions ReadStoredOptions(const IniFile& ini);
// The keys in the order the settings window writes them; the languages
// only when chosen or once written.
void WriteStoredOptions(IniFile& ini, const StoredOptions& options);

// "Ekranix.ini" beside the executable when one stands there (portable use),
// else $XDG_CONFIG_HOME/ekranix/Ekranix.ini (default ~/.config/ekranix/).
// exeFolder: the executable's folder; empty means /proc/self/exe's.
std::string SettingsFilePath(const std::string& exeFolder = {});

} // namespace ekx
