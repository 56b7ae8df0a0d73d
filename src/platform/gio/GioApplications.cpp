// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/gio/GioApplications.h"

#include "core/Errors.h"

#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <set>

namespace ekx {

namespace {

struct Unref {
    void operator()(gpointer p) const { g_object_unref(p); }
};
using AppInfo = std::unique_ptr<GAppInfo, Unref>;

std::string Text(const char* s) { return s ? s : ""; }

std::string IconName(GAppInfo* info)
{
    GIcon* icon = g_app_info_get_icon(info); // not ours
    if (!icon)
        return {};
    // A theme name, or the path of a file icon.
    gchar* text = g_icon_to_string(icon);
    std::string out = Text(text);
    g_free(text);
    return out;
}

ApplicationChoice Choice(GAppInfo* info)
{
    return {Text(g_app_info_get_id(info)), Text(g_app_info_get_name(info)), IconName(info)};
}

[[noreturn]] void Throw(const std::string& what, GError* error)
{
    std::string text = what;
    if (error) {
        text += " (" + Text(error->message) + ")";
        g_error_free(error);
    }
    throw Error(text + ".");
}

} // namespace

std::vector<ApplicationChoice> ApplicationsForType(const std::string& mimeType)
{
    std::vector<ApplicationChoice> out;
    std::set<std::string> seen;
    auto add = [&](GAppInfo* info, bool isDefault) {
        const char* id = g_app_info_get_id(info);
        // The default may keep itself out of menus (NoDisplay), as the
        // entries CreateApplication makes do, but must belong on this desktop.
        const bool shown = g_app_info_should_show(info)
            || (isDefault && G_IS_DESKTOP_APP_INFO(info) && g_desktop_app_info_get_show_in(G_DESKTOP_APP_INFO(info), nullptr));
        if (!id || !shown || !seen.insert(id).second)
            return;
        out.push_back(Choice(info));
    };
    const AppInfo def(g_app_info_get_default_for_type(mimeType.c_str(), FALSE));
    if (def)
        add(def.get(), true);
    GList* all = g_app_info_get_all_for_type(mimeType.c_str());
    for (GList* l = all; l; l = l->next)
        add(G_APP_INFO(l->data), false);
    g_list_free_full(all, g_object_unref);
    return out;
}

void SetDefaultApplication(const std::string& desktopId, const std::string& mimeType)
{
    const AppInfo info(G_APP_INFO(g_desktop_app_info_new(desktopId.c_str())));
    const std::string what = "Impossible de choisir « " + desktopId + " » comme programme des fichiers " + mimeType;
    if (!info)
        Throw(what, nullptr);
    GError* error = nullptr;
    if (!g_app_info_set_as_default_for_type(info.get(), mimeType.c_str(), &error))
        Throw(what, error);
}

namespace {

void Launch(GAppInfo* info, const std::string& path)
{
    // A GFile keeps the path's bytes: "%f" hands them on unchanged, "%u"
    // as an escaped URI. GLib starts the program detached (no zombie, no
    // descriptor of ours but the standard three).
    GFile* file = g_file_new_for_path(path.c_str());
    GList files{file, nullptr, nullptr};
    GError* error = nullptr;
    const bool started = g_app_info_launch(info, &files, nullptr, &error);
    g_object_unref(file);
    if (!started)
        Throw("Impossible d'ouvrir « " + path + " » avec « " + Text(g_app_info_get_name(info)) + " »", error);
}

} // namespace

void LaunchDefault(const std::string& path)
{
    GFile* file = g_file_new_for_path(path.c_str());
    GError* error = nullptr;
    const AppInfo info(g_file_query_default_handler(file, nullptr, &error));
    g_object_unref(file);
    if (!info)
        Throw("Aucune application pour ouvrir « " + path + " »", error);
    Launch(info.get(), path);
}

void LaunchApplication(const std::string& desktopId, const std::string& path)
{
    const AppInfo info(G_APP_INFO(g_desktop_app_info_new(desktopId.c_str())));
    if (!info)
        Throw("Application « " + desktopId + " » introuvable pour ouvrir « " + path + " »", nullptr);
    Launch(info.get(), path);
}

std::string ExecWord(const std::string& path)
{
    const bool quote = path.empty() || path.find_first_of(" \t\"'\\><~|&;$*?#`()") != std::string::npos;
    if (!quote)
        return path;
    std::string out = "\"";
    for (char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\')
            out += '\\';
        out += c;
    }
    return out + '"';
}

ApplicationChoice CreateApplication(const std::string& program, const std::string& mimeType)
{
    // GLib reads an Exec line's program before it turns "%%" back into "%",
    // and a control character would end the line: such a path can be named
    // by no entry that a launcher would run.
    for (char c : program)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '%')
            throw Error("Nom de programme invalide : « " + program + " ».");
    const std::string name = std::filesystem::path(program).filename().string();
    // GIO names the entry's file after the application: only characters
    // that every reader of desktop ids and mimeapps lists takes as they are.
    std::string idName;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        idName += (std::isalnum(u) || c == '.' || c == '-' || c == '_' || u >= 0x80) ? c : '_';
    }
    GError* error = nullptr;
    const AppInfo info(g_app_info_create_from_commandline(ExecWord(program).c_str(), idName.c_str(),
                                                          G_APP_INFO_CREATE_NONE, &error));
    const std::string what = "Impossible d'ajouter « " + program + " » aux applications";
    if (!info)
        Throw(what, error);
    // Saves the entry in the user's applications folder, which gives it its id.
    if (!g_app_info_add_supports_type(info.get(), mimeType.c_str(), &error))
        Throw(what, error);
    ApplicationChoice choice = Choice(info.get());
    if (choice.desktopId.empty())
        Throw(what, nullptr);
    return choice;
}

} // namespace ekx
