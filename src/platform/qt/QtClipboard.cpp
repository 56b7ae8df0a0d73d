// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtClipboard.h"

#include "core/Errors.h"
#include "core/platform/Session.h"
#include "platform/qt/WindowSystem.h"
#include "platform/wlroots/WlCopy.h"
#include "platform/x11/ClipboardServer.h"

#include <QBuffer>
#include <QByteArray>
#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>

#include <cstdint>
#include <vector>

namespace ekx {

QImage ToQImage(const Bitmap& picture)
{
    if (picture.empty())
        return {};
    if (picture.format() == PixelFormat::pf8bit) {
        QImage image(picture.bits(), picture.width(), picture.height(), picture.stride(), QImage::Format_Indexed8);
        QList<QRgb> table;
        for (const PaletteEntry& e : picture.palette())
            table << qRgb(e.r, e.g, e.b);
        while (table.size() < 256)
            table << qRgb(0, 0, 0);
        image.setColorTable(table);
        return image.copy();
    }
    return QImage(picture.bits(), picture.width(), picture.height(), picture.stride(), QImage::Format_BGR888).copy();
}

namespace {
// A Wayland display named: wl-copy can reach it.
bool WaylandDisplay() { return HasWaylandDisplay(); }
} // namespace

QtClipboard::QtClipboard()
{
    if (auto* app = QCoreApplication::instance())
        quitHook_ = QObject::connect(app, &QCoreApplication::aboutToQuit, app, [this] {
            keepAfterQuit(QCoreApplication::applicationFilePath().toStdString());
        });
}

QtClipboard::~QtClipboard()
{
    QObject::disconnect(quitHook_);
}

void QtClipboard::setImage(const Bitmap& picture)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        throw Error("Le presse-papiers n'est pas disponible.");
    clipboard->setImage(ToQImage(picture), QClipboard::Clipboard);
    // Under X11 the selection is refused when another program took it at a
    // later time than ours: nothing was placed then.
    if (Windows().servesSelections() && !clipboard->ownsClipboard())
        throw Error("Impossible de placer la capture dans le presse-papiers : un autre programme le retient.");
    placed_ = picture;
    placedText_.clear();
}

void QtClipboard::setText(const std::string& text)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        throw Error("Le presse-papiers n'est pas disponible.");
    clipboard->setText(QString::fromStdString(text), QClipboard::Clipboard);
    if (Windows().servesSelections() && !clipboard->ownsClipboard())
        throw Error("Impossible de placer le texte dans le presse-papiers : un autre programme le retient.");
    placed_ = Bitmap();
    placedText_ = text;
}

bool QtClipboard::keepAfterQuit(const std::string& program)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if ((placed_.empty() && placedText_.empty()) || !clipboard || !clipboard->ownsClipboard())
        return true; // nothing of ours to keep
    // In a Wayland session (Qt on Wayland or on Xwayland, whose clipboard
    // the compositor shares) wl-copy takes the copy over.
    if (WaylandDisplay() && !placedText_.empty()) {
        try {
            CopyWithWlCopy(std::vector<std::uint8_t>(placedText_.begin(), placedText_.end()),
                           "text/plain;charset=utf-8");
            return true;
        } catch (const Error&) {
            return false;
        }
    }
    if (WaylandDisplay()) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!ToQImage(placed_).save(&buffer, "PNG"))
            return false;
        try {
            CopyWithWlCopy(std::vector<std::uint8_t>(png.begin(), png.end()), "image/png");
            return true;
        } catch (const Error&) {
            return false; // no wl-copy: nothing more to do as we quit
        }
    }
    if (!Windows().servesSelections())
        return true;
    // Qt hands the data to a clipboard manager itself as it closes.
    if (ClipboardManagerRunning())
        return true;
    try {
        return placedText_.empty() ? StartClipboardServer(placed_, program)
                                   : StartClipboardTextServer(placedText_, program);
    } catch (const Error&) {
        return false; // no working folder: nothing more to do as we quit
    }
}

} // namespace ekx
