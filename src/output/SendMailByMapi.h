// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Hands one message to the user's mail client, ready for the user to finish.
#include "core/output/MailList.h"
#include "core/platform/Services.h"

#include <cstdint>

class QWidget;

namespace ekx {

// The message described by the list ("to", "subject", "body",
// "attachment0"...) goes to the mail client. The program's windows take no
// input until the client has it. When no client can be reached, the box
// "Error while trying to send email" is shown and the result is 0, as for a
// message handed over; a client that refuses the message gives its status.
// window: the window the message is sent from (it goes inactive with the
// others while the client has the message).
std::uint32_t SendMailByMapi(QWidget* window, const MailList& list, Services& services);

} // namespace ekx
