// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop's applications for a file type, read and changed through GLib's
// GIO: the same database, with the same rules (localised names, NoDisplay,
// OnlyShowIn and NotShowIn, TryExec, desktop-specific mimeapps lists, key
// file escapes), as the desktop's own "Open with" dialogs.
#include "core/platform/Dialogs.h"

#include <string>
#include <vector>

namespace ekx {

// The applications to offer for the type, the current default first, each
// once. The default is offered even when it hides itself from menus, as the
// entries made by CreateApplication do.
std::vector<ApplicationChoice> ApplicationsForType(const std::string& mimeType);

// Makes the application (a desktop id) the default for the type. Throws Error.
void SetDefaultApplication(const std::string& desktopId, const std::string& mimeType);

// Makes any program (an executable's path) an application of the desktop
// for the type: GIO writes its entry in the user's applications folder.
// Returns its desktop id and name. Throws Error.
ApplicationChoice CreateApplication(const std::string& program, const std::string& mimeType);

// Opens the file or folder (its path, the bytes the system names it by)
// with the desktop's default application for its type, read from the same
// lists as ApplicationsForType; returns once the application is started,
// without waiting for it. GLib runs the entry's Exec line by the desktop
// entry rules (quoted program paths, field codes), where the generic
// xdg-open splits a quoted path at its spaces. Throws Error when no
// application opens the type or it cannot be started.
void LaunchDefault(const std::string& path);

// The same with the application given (a desktop id).
void LaunchApplication(const std::string& desktopId, const std::string& path);

// The program's path as one word of an Exec line: in double quotes, with
// the four escapes they need, only when it holds a reserved character.
std::string ExecWord(const std::string& path);

} // namespace ekx
