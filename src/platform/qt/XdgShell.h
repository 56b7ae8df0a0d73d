// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "platform/Shell.h"

namespace ekx {

// freedesktop hand-offs: xdg-open and xdg-email, always with argument lists
// (no shell ever parses a path); the applications for a type through GIO.
class XdgShell : public Shell {
public:
    void openFile(const std::string& path) override;
    void setDefaultBmpApplication(const std::string& desktopId) override;
    void sendMail(const MailMessage& message) override;
    std::vector<ApplicationChoice> applicationsFor(const std::string& mimeType) override;
    ApplicationChoice addApplication(const std::string& program, const std::string& mimeType) override;
};

} // namespace ekx
