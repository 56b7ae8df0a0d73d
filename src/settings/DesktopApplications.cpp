// SPDX-License-Identifier: GPL-3.0-or-later
#include "settings/DesktopApplications.h"

#include "core/Errors.h"
#include "core/FileIO.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace ekx {

namespace fs = std::filesystem;

namespace {

// Finds, lists and creates desktop applications from the .desktop and mimeapps.list files in the
// XDG data and config folders. ReadKeyFile and ParseKeyFile turn a file into groups of keys, and
// ReadEntry makes an Entry from one. ApplicationsForMimeType scans the installed entries and
// orders them by the mimeapps.list files, while FindDesktopApplication looks up a single id
// without a scan. CreateDesktopEntry writes a new entry into a folder that both of them search.
// Nothing is cached: the environment and the files are read again on each call.
std::string Env(const char* name) { const char* v = std::getenv(name); return v ? v : ""; }

std::string Home() { return Env("HOME"); }

// Empty pieces are dropped: "a;;b;" gives a and b, and BaseDirs can read the first character of a
// piece without a check.
std::vector<std::string> SplitList(const std::string& s, char sep)
{
    std::vector<std::string> out;
    std::string item;
    std::istringstream in(s);
    while (std::getline(in, item, sep))
        if (!item.empty())
            out.push_back(item);
    return out;
}

// Base directories, most important first; relative entries are ignored.
std::vector<fs::path> BaseDirs(const char* homeVar, const char* homeDefault, const char* dirsVar,
                               const char* dirsDefault)
{
    std::vector<fs::path> out;
    const std::string home = Env(homeVar);
    // A relative value counts as unset and falls back to the default under HOME. With HOME empty
    // too, the list has no user folder and starts with the system ones.
    if (!home.empty() && home[0] == '/')
        out.emplace_back(home);
    else if (!Home().empty())
        out.push_back(fs::path(Home()) / homeDefault);
    std::string dirs = Env(dirsVar);
    if (dirs.empty())
        dirs = dirsDefault;
    for (const auto& d : SplitList(dirs, ':'))
        if (d[0] == '/')
            out.emplace_back(d);
    return out;
}

std::vector<fs::path> DataDirs() { return BaseDirs("XDG_DATA_HOME", ".local/share", "XDG_DATA_DIRS", "/usr/local/share:/usr/share"); }
std::vector<fs::path> ConfigDirs() { return BaseDirs("XDG_CONFIG_HOME", ".config", "XDG_CONFIG_DIRS", "/etc/xdg"); }

using Group = std::map<std::string, std::string>;
using KeyFile = KeyFileGroups;

// These files are small: anything larger is not one of them.
KeyFile ReadKeyFile(const fs::path& path)
{
    std::error_code ec;
    // A failed file_size returns the largest possible value, so it fails the limit as well:
    // missing, unreadable and oversized files all read as a file without groups. Exactly 1048576
    // bytes still passes.
    if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) > (1u << 20))
        return {};
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ParseKeyFile(text);
}

std::string Get(const Group& g, const std::string& key)
{
    const auto it = g.find(key);
    return it == g.end() ? std::string() : it->second;
}

bool ListHas(const std::string& list, const std::string& item)
{
    for (const auto& x : SplitList(list, ';'))
        if (x == item)
            return true;
    return false;
}

struct Entry {
    DesktopApplication app;
    std::string mimeTypes;
    bool usable = false;
};

// The .desktop file of an id: "a-b.desktop" may be "a/b.desktop".
std::optional<fs::path> DesktopFile(const std::string& id)
{
    // A slash or ".." could lead out of the applications folders, so such an id counts as not
    // installed.
    if (id.empty() || id.find('/') != std::string::npos || id.find("..") != std::string::npos)
        return std::nullopt;
    for (const auto& dir : DataDirs()) {
        const fs::path apps = dir / "applications";
        std::string rel = id;
        // Dashes become slashes one at a time from the left: "a-b-c.desktop" is tried as it is,
        // then as "a/b-c.desktop", then as "a/b/c.desktop", before the next data folder. Each turn
        // uses up a dash, which ends the loop.
        for (;;) {
            std::error_code ec;
            if (fs::is_regular_file(apps / rel, ec))
                return apps / rel;
            const auto dash = rel.find('-');
            if (dash == std::string::npos)
                break;
            rel[dash] = '/';
        }
    }
    return std::nullopt;
}

Entry ReadEntry(const fs::path& path, const std::string& id)
{
    Entry e;
    const KeyFile file = ReadKeyFile(path);
    const auto it = file.find("Desktop Entry");
    if (it == file.end())
        return e;
    const Group& g = it->second;
    e.app.id = id;
    e.app.name = Get(g, "Name[fr]");
    if (e.app.name.empty())
        e.app.name = Get(g, "Name");
    e.app.icon = Get(g, "Icon");
    e.mimeTypes = Get(g, "MimeType");
    // NoDisplay is not looked at, so the entries of CreateDesktopEntry, which set it, stay
    // eligible. A missing key reads as empty, so an entry without Type or Exec is unusable.
    e.usable = Get(g, "Type") == "Application" && Get(g, "Hidden") != "true" && !Get(g, "Exec").empty();
    return e;
}

// Every installed entry by id; the first data folder that has an id wins.
std::map<std::string, Entry> InstalledEntries()
{
    std::map<std::string, Entry> entries;
    for (const auto& dir : DataDirs()) {
        const fs::path apps = dir / "applications";
        std::error_code ec;
        if (!fs::is_directory(apps, ec))
            continue;
        // The error_code forms keep an unreadable folder from throwing. An error while stepping
        // ends the walk of this data folder only; the next one is still read.
        for (auto it = fs::recursive_directory_iterator(apps, fs::directory_options::skip_permission_denied, ec);
             !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
            if (it->path().extension() != ".desktop" || !it->is_regular_file(ec))
                continue;
            std::string id = fs::relative(it->path(), apps, ec).string();
            // A file in a subfolder gets a dashed id: "kde/foo.desktop" becomes "kde-foo.desktop",
            // which DesktopFile turns back into a path.
            std::replace(id.begin(), id.end(), '/', '-');
            // Unusable entries are kept too: one with Hidden=true in the user's folder then masks
            // the system entry of the same id.
            if (!entries.count(id))
                entries.emplace(id, ReadEntry(it->path(), id));
        }
    }
    return entries;
}

} // namespace

KeyFileGroups ParseKeyFile(std::string_view text)
{
    KeyFileGroups file;
    std::string group;
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string line(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[') {
            const auto close = line.find(']');
            // A header without "]" leaves group empty, so the keys under it are skipped until the
            // next complete header.
            group = close == std::string::npos ? std::string() : line.substr(1, close - 1);
            continue;
        }
        const auto eq = line.find('=');
        if (eq == std::string::npos || group.empty())
            continue;
        auto trim = [](std::string s) {
            // On a blank string both searches give npos: the first erase empties it, and npos + 1
            // wraps to 0, still a valid position to erase from.
            s.erase(0, s.find_first_not_of(" \t"));
            s.erase(s.find_last_not_of(" \t") + 1);
            return s;
        };
        // emplace keeps a value that is already there, and a group whose header appears twice goes
        // on filling the same map.
        file[group].emplace(trim(line.substr(0, eq)), trim(line.substr(eq + 1)));
    }
    return file;
}

std::string ExecArgument(const std::string& argument)
{
    // Quoted only when the desktop entry rules require it: a plain path
    // stays plain, which every reader of Exec lines understands (the
    // generic xdg-open takes quotes as part of the program's name).
    const bool quote = argument.empty() || argument.find_first_of(" \t\n\"'\\><~|&;$*?#`()") != std::string::npos;
    std::string out = quote ? "\"" : "";
    // Example: /opt/a $b holds a space, so it is quoted and becomes "/opt/a \$b" here; the second
    // loop doubles the backslash, giving "/opt/a \\$b" in the file.
    for (char c : argument) {
        if (quote && (c == '"' || c == '`' || c == '$' || c == '\\'))
            out += '\\';
        out += c;
    }
    if (quote)
        out += '"';
    // Then the escapes of any value in the file: a literal "%" is "%%" and
    // a backslash is doubled on top of the quoting one.
    std::string value;
    for (char c : out) {
        value += c;
        if (c == '%' || c == '\\')
            value += c;
    }
    return value;
}

std::vector<DesktopApplication> ApplicationsForMimeType(const std::string& mimeType)
{
    const auto entries = InstalledEntries();
    std::vector<std::string> order;
    std::set<std::string> removed, seen;
    auto add = [&](const std::string& id) {
        if (!removed.count(id) && seen.insert(id).second)
            order.push_back(id);
    };
    // mimeapps.list files, most important first: defaults, then added
    // associations; a removal hides an association from less important files.
    std::vector<fs::path> lists;
    for (const auto& d : ConfigDirs())
        lists.push_back(d / "mimeapps.list");
    for (const auto& d : DataDirs())
        lists.push_back(d / "applications" / "mimeapps.list");
    for (const auto& path : lists) {
        const KeyFile file = ReadKeyFile(path);
        for (const char* group : {"Default Applications", "Added Associations"})
            if (const auto g = file.find(group); g != file.end())
                for (const auto& id : SplitList(Get(g->second, mimeType), ';'))
                    add(id);
        // Removals are gathered after this file's own associations, so they act on the files after
        // it and on the MimeType pass below, not on what this file has just added.
        if (const auto g = file.find("Removed Associations"); g != file.end())
            for (const auto& id : SplitList(Get(g->second, mimeType), ';'))
                removed.insert(id);
    }
    // Entries that merely declare the type come last, in the order of their ids, as the map is
    // sorted.
    for (const auto& [id, e] : entries)
        if (ListHas(e.mimeTypes, mimeType))
            add(id);

    std::vector<DesktopApplication> out;
    for (const auto& id : order) {
        const auto it = entries.find(id);
        if (it != entries.end() && it->second.usable && !it->second.app.name.empty())
            out.push_back(it->second.app);
    }
    return out;
}

std::optional<DesktopApplication> FindDesktopApplication(const std::string& id)
{
    const auto path = DesktopFile(id);
    if (!path)
        return std::nullopt;
    Entry e = ReadEntry(*path, id);
    if (!e.usable)
        return std::nullopt;
    return e.app;
}

DesktopApplication CreateDesktopEntry(const std::string& program, const std::string& mimeType)
{
    const fs::path folder = DataDirs().empty() ? fs::path() : DataDirs().front() / "applications";
    if (folder.empty())
        throw Error("Aucun dossier pour les applications de l'utilisateur.");
    // A line break would end the Exec line and add keys of its own.
    for (char c : program)
        if (static_cast<unsigned char>(c) < 0x20)
            throw Error("Nom de programme invalide : « " + program + " ».");
    std::string base = fs::path(program).filename().string();
    std::string clean;
    // Other characters become "_", the dash included: "my-tool" gives the id
    // "ekranix-my_tool.desktop". The folder plays no part, so programs with the same file name
    // share one id.
    for (char c : base)
        clean += (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '_') ? c : '_';
    if (clean.empty())
        clean = "programme";
    const std::string id = "ekranix-" + clean + ".desktop";
    const std::string escapedExec = ExecArgument(program);
    // The %f is added after escaping: ExecArgument would double its "%", and the opened file would
    // no longer be passed.
    const std::string text = "[Desktop Entry]\nType=Application\nName=" + base + "\nExec=" + escapedExec
        + " %f\nMimeType=" + mimeType + ";\nNoDisplay=true\n";
    std::error_code ec;
    fs::create_directories(folder, ec);
    if (ec)
        ThrowFileError("Impossible de créer le dossier", folder.string(), ec.value());
    WriteFileAtomic((folder / id).string(), reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    return {id, base, {}};
}

} // namespace ekx
