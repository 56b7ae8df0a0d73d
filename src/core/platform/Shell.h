// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Hand-offs to other programs of the desktop.
#include "core/Errors.h"
#include "core/platform/Dialogs.h"

#include <string>
#include <vector>

namespace ekx {

struct MailMessage {
    std::string to;      // may be empty
    std::string subject; // may be empty
    std::string body;    // may be empty
    std::vector<std::string> attachments;
};

// sendMail reached a mail client that did not take the message (its status,
// never 0). A plain Error from sendMail means no client could be reached.
class MailNotTaken : public Error {
public:
    MailNotTaken(const std::string& text, int status) : Error(text), status(status) {}
    int status;
};

class Shell {
public:
    virtual ~Shell() = default;
    // Opens the file with its default program; does not wait for it.
    virtual void openFile(const std::string& path) = 0;
    // Opens the file with the application (a .desktop id); does not wait for it.
    virtual void openFileWith(const std::string& desktopId, const std::string& path)
    {
        (void)desktopId;
        openFile(path);
    }
    // Makes the application (a .desktop id) the default program for BMP files.
    virtual void setDefaultBmpApplication(const std::string& desktopId) = 0;
    // Hands a new message to the mail client; throws Error when none can be reached.
    virtual void sendMail(const MailMessage& message) = 0;
    // The installed applications that open files of the type, the user's
    // default first (name and .desktop id).
    virtual std::vector<ApplicationChoice> applicationsFor(const std::string& mimeType)
    {
        (void)mimeType;
        return {};
    }
    // Makes any program (the path of an executable) an application of the
    // desktop for the type; returns its .desktop id and name. Throws Error.
    virtual ApplicationChoice addApplication(const std::string& program, const std::string& mimeType)
    {
        (void)mimeType;
        return {{}, program, {}};
    }
};

} // namespace ekx
