// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Keeps a picture on the X clipboard once the program that copied it is
// gone: under X11 the owner serves the data itself, so without a clipboard
// manager a copy dies with its program. A small process of ours takes over.
#include "core/Bitmap.h"

#include <string>

namespace ekx {

// The hidden option of our executable that runs the helper:
//   ekranix --serve-clipboard FILE [READY_FD]
inline constexpr const char* kServeClipboardOption = "--serve-clipboard";

// Owns the CLIPBOARD selection of the display (nullptr: $DISPLAY) and gives
// the picture as image/png and image/bmp to every program that asks, until
// another program takes the clipboard. readyFd, when not -1, receives one
// byte once we own the clipboard and is closed. Returns 0 when another
// program took the clipboard, 1 when the display or the clipboard could not
// be had, 2 when the connection to the display broke.
int ServeClipboardImage(const Bitmap& picture, const char* display = nullptr, int readyFd = -1);
// The same for UTF-8 text (UTF8_STRING, text/plain).
int ServeClipboardText(const std::string& text, const char* display = nullptr, int readyFd = -1);

// The helper's side: the picture (or the text) read from a file that an instance of
// ours made for it in its working folder (see TakeClipboardFile), removed
// as it is opened. Same results; 1 also, with nothing touched, for any
// other file, and for a file that cannot be read.
int ServeClipboardImageFile(const std::string& bmpPath, int readyFd = -1);

// main() of the helper: argv as given to the executable. Leaves the current
// folder; refuses (1) a malformed command line or a READY_FD that is not a pipe.
int ServeClipboardMain(int argc, char** argv);

// True when a clipboard manager (the owner of CLIPBOARD_MANAGER) runs on the
// display; it then takes the data from us itself when we quit.
bool ClipboardManagerRunning(const char* display = nullptr);

// Starts `program --serve-clipboard FILE FD` detached from us, the picture in
// a private file of the working folder, and returns once it owns the
// clipboard (true) or has given up (false).
bool StartClipboardServer(const Bitmap& picture, const std::string& program);
bool StartClipboardTextServer(const std::string& text, const std::string& program);

} // namespace ekx
