// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop's application database (freedesktop .desktop files and
// mimeapps.list), read the way xdg-open and xdg-mime read it.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ekx {

struct DesktopApplication {
    std::string id;   // "org.example.Viewer.desktop"
    std::string name; // the French name when the entry has one
    std::string icon; // theme name or absolute path; may be empty
};

// A key file (.desktop, mimeapps.list): "[Group]" headers and key=value
// lines, "#" comments; of duplicate keys the first wins.
using KeyFileGroups = std::map<std::string, std::map<std::string, std::string>>;
KeyFileGroups ParseKeyFile(std::string_view text);

// The installed applications that declare or are associated with the type,
// the user's default first, without duplicates or removed associations.
std::vector<DesktopApplication> ApplicationsForMimeType(const std::string& mimeType);

// The entry of a desktop id, when it is installed.
std::optional<DesktopApplication> FindDesktopApplication(const std::string& id);

// One argument of an Exec line as the desktop entry rules write it: in
// double quotes only when it holds a reserved character, "%" doubled, and
// the file's own backslash escape on top.
std::string ExecArgument(const std::string& argument);

// Makes any program an application of the desktop: writes a .desktop entry
// for it in $XDG_DATA_HOME/applications and returns it. Throws Error
// naming the file when it cannot be written.
DesktopApplication CreateDesktopEntry(const std::string& program, const std::string& mimeType);

} // namespace ekx
