// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "core/platform/Shell.h"

namespace ekx {

// freedesktop hand-offs: files opened through GIO, which reads the desktop
// entries by their rules; xdg-email with an argument list (no shell ever
// parses a path); the applications for a type through GIO.
class XdgShell : public Shell {
public:
    void openFile(const std::string& path) override;
    void openFileWith(const std::string& desktopId, const std::string& path) override;
    void setDefaultBmpApplication(const std::string& desktopId) override;
    void sendMail(const MailMessage& message) override;
    std::vector<ApplicationChoice> applicationsFor(const std::string& mimeType) override;
    ApplicationChoice addApplication(const std::string& program, const std::string& mimeType) override;
};

} // namespace ekx
