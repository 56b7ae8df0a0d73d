// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The private folder that holds the working files through which the picture
// passes between commands and to other programs.
#include <string>

namespace ekx {

// This running instance's own folder inside the user's private folder, with
// the trailing separator:
//   $XDG_RUNTIME_DIR/ekranix/instance-XXXXXX/
// or, without XDG_RUNTIME_DIR, <temp>/ekranix-<uid>/instance-XXXXXX/ (a
// fresh <temp>/ekranix-<uid>-XXXXXX/ when someone else took that name).
// Two instances never share working files. The private folder is created
// with mode 0700 when missing; one that is a symbolic link, not a folder,
// or not the user's is refused (Error): fixed file names in a folder
// another user controls could be planted as links.
// The first call of a process makes the instance folder and removes those
// of instances that are no longer running (a live instance holds a lock on
// its folder). The same folder is returned until RemoveWorkingFolder().
std::string WorkingDir();

// The user's private folder itself, without the trailing separator and
// without an instance folder: what every process of the session shares
// (the captures' turn, the notification helper's socket). Made and checked
// as WorkingDir() does; Error when it cannot be used.
std::string SessionFolder();

// The working files, in the order the close step deletes them.
inline constexpr const char* kWorkingFiles[] = {"ekranix.bmp", "ekranixo.bmp", "ekranix.png", "ekranix1.bmp",
                                                 "ekranix.jpg"};

// Deletes every working file that exists; failures are ignored. Creates
// nothing when the instance has no folder yet.
void DeleteWorkingFiles();

// Removes this instance's folder with everything in it. Done by itself when
// the process ends normally (exit, return from main); call it before any
// other way of ending (after a signal, before _exit). Harmless when there is
// no folder; a later WorkingDir() makes a new one.
void RemoveWorkingFolder();

// For the clipboard helper: opens path for reading only if it is a file
// that an instance of ours made for it, <private folder>/instance-XXXXXX/
// clipboard-XXXXXX, a regular file of the user's with no other link, no
// symbolic link followed from the private folder on; then removes its name.
// Returns the descriptor, or -1 with nothing touched.
int TakeClipboardFile(const std::string& path);

// Prefix of the clipboard helper's files in the working folder.
inline constexpr const char* kClipboardFilePrefix = "clipboard-";

} // namespace ekx
