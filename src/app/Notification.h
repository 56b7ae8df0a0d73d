// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop's notification once a windowless capture is written or
// copied (org.freedesktop.Notifications on the session bus), shown by the
// notification helper.
#include <chrono>
#include <cstdint>
#include <vector>

namespace ekx {

// Shows the encoded NotificationRequest. The first helper owns
// kNotifierBusName and stays while any notification it showed with
// buttons is open (at most waitLimit each, then withdrawn), showing the
// requests later helpers hand it; a later helper hands its request over
// and returns at once. The first one also takes what it shows off the
// screen for a capture about to read it (CaptureTurn), then stays a few
// seconds for that capture's own request. Buttons: "Ouvrir" (the server's
// default action) and "Ouvrir le dossier" for the first file. Only the
// server that showed a notification is believed about it, and its leaving
// the bus ends everything it showed. Silent when there is no bus or no
// server. Needs a QCoreApplication and the bus address in the environment.
void ServeNotifications(const std::vector<std::uint8_t>& request, std::chrono::milliseconds waitLimit);

} // namespace ekx
