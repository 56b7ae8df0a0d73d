#include "platform/qt/XdgShell.h"

#include "core/Errors.h"
#include "settings/DesktopApplications.h"

#include <QProcess>
#include <QStringList>

namespace ekx {

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
} // namespace

void XdgShell::openFile(const std::string& path)
{
    // xdg-open waits for the program it starts: never block on it.
    QProcess::startDetached(QStringLiteral("xdg-open"), {Q(path)});
}

void XdgShell::setDefaultBmpApplication(const std::string& desktopId)
{
    const int code = QProcess::execute(QStringLiteral("xdg-mime"),
                                       {QStringLiteral("default"), Q(desktopId), QStringLiteral("image/bmp")});
    if (code != 0)
        throw Error("Impossible de choisir « " + desktopId + " » comme programme des fichiers BMP.");
}

void XdgShell::sendMail(const MailMessage& message)
{
    QStringList args;
    if (!message.subject.empty())
        args << QStringLiteral("--subject") << Q(message.subject);
    if (!message.body.empty())
        args << QStringLiteral("--body") << Q(message.body);
    for (const auto& file : message.attachments)
        args << QStringLiteral("--attach") << Q(file);
    if (!message.to.empty())
        args << Q(message.to);
    QProcess process;
    process.start(QStringLiteral("xdg-email"), args);
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        throw Error("Error while trying to send email");
}

std::vector<ApplicationChoice> XdgShell::applicationsFor(const std::string& mimeType)
{
    std::vector<ApplicationChoice> out;
    for (const auto& app : ApplicationsForMimeType(mimeType))
        out.push_back({app.id, app.name});
    return out;
}

ApplicationChoice XdgShell::addApplication(const std::string& program, const std::string& mimeType)
{
    const DesktopApplication app = CreateDesktopEntry(program, mimeType);
    return {app.id, app.name};
}

} // namespace ekx
