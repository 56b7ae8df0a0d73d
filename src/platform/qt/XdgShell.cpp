// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/XdgShell.h"

#include "core/Errors.h"
#include "platform/gio/GioApplications.h"
#include "platform/qt/QtStrings.h"

#include <QEventLoop>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <cstdio>

namespace ekx {

// Opening is not reported in a window: the desktop may say why it could
// not, and we say it on standard error.
void XdgShell::openFile(const std::string& path)
{
    try {
        LaunchDefault(path);
    } catch (const Error& e) {
        std::fprintf(stderr, "ekranix : %s\n", e.what());
    }
}

void XdgShell::openFileWith(const std::string& desktopId, const std::string& path)
{
    try {
        LaunchApplication(desktopId, path);
    } catch (const Error& e) {
        std::fprintf(stderr, "ekranix : %s\n", e.what());
    }
}

void XdgShell::setDefaultBmpApplication(const std::string& desktopId)
{
    SetDefaultApplication(desktopId, "image/bmp");
}

namespace {

bool IsUtf8Locale(const QString& name)
{
    const QString n = name.toLower();
    return n.contains(QLatin1String("utf-8")) || n.contains(QLatin1String("utf8"));
}

// xdg-email turns accented texts into the mailto: address through the
// locale's character set: give it UTF-8 when the session's is something else.
QProcessEnvironment MailEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString all = env.value(QStringLiteral("LC_ALL"));
    QString ctype = all;
    if (ctype.isEmpty())
        ctype = env.value(QStringLiteral("LC_CTYPE"));
    if (ctype.isEmpty())
        ctype = env.value(QStringLiteral("LANG"));
    if (!IsUtf8Locale(ctype)) {
        // LC_ALL would override LC_CTYPE; replacing it keeps the C messages it asked for.
        if (!all.isEmpty())
            env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        else
            env.insert(QStringLiteral("LC_CTYPE"), QStringLiteral("C.UTF-8"));
    }
    return env;
}

} // namespace

void XdgShell::sendMail(const MailMessage& message)
{
    // Every value follows its option: none can pass for an option or for a
    // mailto: address carrying fields of its own.
    QStringList args{QStringLiteral("--utf8")};
    if (!message.to.empty())
        args << QStringLiteral("--to") << Q(message.to);
    if (!message.subject.empty())
        args << QStringLiteral("--subject") << Q(message.subject);
    if (!message.body.empty())
        args << QStringLiteral("--body") << Q(message.body);
    for (const auto& file : message.attachments)
        args << QStringLiteral("--attach") << QPath(file);

    QProcess process;
    process.setProcessEnvironment(MailEnvironment());
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    // xdg-email returns when the client it starts does, as the user finishes
    // the message there: our windows keep painting meanwhile, and take no input.
    QEventLoop loop;
    QObject::connect(&process, &QProcess::finished, &loop, &QEventLoop::quit);
    QObject::connect(&process, &QProcess::errorOccurred, &loop, [&loop](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            loop.quit();
    });
    process.start(QStringLiteral("xdg-email"), args);
    if (process.state() != QProcess::NotRunning)
        loop.exec(QEventLoop::ExcludeUserInputEvents);

    const char* const unreachable = "Error while trying to send email";
    if (process.error() == QProcess::FailedToStart || process.exitStatus() != QProcess::NormalExit)
        throw Error(unreachable);
    // 3: no method to reach a mail client; 4: the client could not be started.
    const int code = process.exitCode();
    if (code == 3 || code == 4)
        throw Error(unreachable);
    if (code != 0)
        throw MailNotTaken(unreachable, code);
}

std::vector<ApplicationChoice> XdgShell::applicationsFor(const std::string& mimeType)
{
    return ApplicationsForType(mimeType);
}

ApplicationChoice XdgShell::addApplication(const std::string& program, const std::string& mimeType)
{
    return CreateApplication(program, mimeType);
}

} // namespace ekx
