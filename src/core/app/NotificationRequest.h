// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What a windowless capture hands to the process that shows its desktop
// notification: the files written (absolute paths, as bytes), whether it
// was copied, and a small thumbnail; never the picture itself. The same
// bytes travel from the capture to the helper and, over the session bus,
// from a helper to the one that already waits for the buttons.
#include "core/Bitmap.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ekx {

// The hidden option that runs the notification helper (started by the
// program itself, never by users). Its request comes on standard input.
inline constexpr const char* kNotificationHelperOption = "--notification-helper";
// The helper that waits for the buttons owns this name on the session bus;
// later helpers hand their request to it (method Show, one byte array).
inline constexpr const char* kNotifierBusName = "org.ekranix.Ekranix.Notifier";
inline constexpr const char* kNotifierPath = "/org/ekranix/Ekranix/Notifier";
inline constexpr const char* kNotifierInterface = "org.ekranix.Ekranix.Notifier";

inline constexpr int kThumbnailSide = 256;
inline constexpr std::size_t kMaxNotifiedFiles = 16;
inline constexpr std::size_t kMaxNotifiedPath = 4096;
// The first words of a copied text, as the notification shows them.
inline constexpr std::size_t kMaxNotifiedExcerpt = 120;

struct NotificationRequest {
    std::vector<std::string> files; // absolute, in order
    bool copied = false;            // on the clipboard
    // A text copied instead of the picture: its line count and first words.
    int textLines = 0;
    std::string textExcerpt;
    int thumbWidth = 0, thumbHeight = 0;
    std::vector<std::uint8_t> thumbRgb; // rows of RGB bytes, no padding
};

// The size of a thumbnail that fits side x side with the picture's
// proportions; the picture's own size when it already fits.
void ThumbnailSize(int width, int height, int side, int& outWidth, int& outHeight);
// The picture shrunk to fit side x side, each thumbnail pixel the mean of
// the picture's pixels it covers (area weighted), as RGB rows. 24-bit
// pictures only; nothing for others.
void MakeThumbnail(const Bitmap& picture, int side, NotificationRequest& request);

// The first words of text, its runs of spaces and line breaks made one
// space, cut between words (within a word when one word is longer) to at
// most maxBytes of UTF-8, "…" marking the cut.
std::string TextExcerpt(const std::string& text, std::size_t maxBytes = kMaxNotifiedExcerpt);

std::vector<std::uint8_t> EncodeNotificationRequest(const NotificationRequest& request);
// nullopt for anything malformed, truncated, too large, or a path that is
// not absolute or holds a NUL.
std::optional<NotificationRequest> DecodeNotificationRequest(const std::uint8_t* data, std::size_t size);

// path made absolute against cwd (itself absolute), without resolving
// links; leading "./" dropped.
std::string AbsolutePathFrom(const std::string& path, const std::string& cwd);

// The session bus's address: $DBUS_SESSION_BUS_ADDRESS, else the user's
// bus socket $XDG_RUNTIME_DIR/bus when it is a socket of ours. nullopt
// when there is none: then nothing may start one (an address asking for
// autolaunch counts as none).
std::optional<std::string> SessionBusAddress();
// Where there is none, says so to the libraries of this process too (Qt's
// D-Bus, GIO): left without an address, libdbus and GDBus autolaunch a bus
// on the X display that outlives us. The programs we start inherit it.
void ForbidSessionBusAutolaunch();

// "file://" and the path's bytes, percent-encoded where a URI needs it.
std::string FileUri(const std::string& path);

// The folder holding path ("/" for a file at the root).
std::string FolderOf(const std::string& path);

} // namespace ekx
