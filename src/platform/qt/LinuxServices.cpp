// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/LinuxServices.h"

#include "core/platform/Session.h"
#include "platform/kwin/KWinWindowSource.h"
#include "platform/portal/WaylandWindowSource.h"
#include "platform/wayland/WaylandRoute.h"
#include "platform/x11/XcbScreenSource.h"
#include "core/Errors.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QtGui/qguiapplication_platform.h>

#include <cstring>

namespace ekx {

LinuxServices::LinuxServices()
{
    switch (ChooseScreenRoute()) {
    case ScreenRoute::Wayland:
        // Also when Qt runs on the session's Xwayland: its X11 root is black.
        if (const WaylandReader reader = ChooseWaylandReader(); reader == WaylandReader::KWin)
            screen_ = std::make_unique<KWinWindowSource>();
        else
            screen_ = std::make_unique<WaylandWindowSource>(reader == WaylandReader::Grim);
        break;
    case ScreenRoute::X11:
        if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>(); x11 && x11->connection())
            // Qt's own connection keeps our hide requests and our grabs in order.
            screen_ = std::make_unique<XcbScreenSource>(x11->connection(), 0);
        else
            screen_ = std::make_unique<QtScreenSource>();
        break;
    }
}

LinuxServices::~LinuxServices() = default;

Point QtScreenSource::primaryScreenSize()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    if (!s)
        return {};
    const QSize size = s->geometry().size() * s->devicePixelRatio();
    return {size.width(), size.height()};
}

Rect QtScreenSource::desktopRect()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    if (!s)
        return {};
    const QRect r = s->virtualGeometry();
    return {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

Rect QtScreenSource::workArea()
{
    const QScreen* s = QGuiApplication::primaryScreen();
    if (!s)
        return {};
    const QRect r = s->availableGeometry();
    return {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

void QtScreenSource::readRect(const Rect& rect, Bitmap& out)
{
    QScreen* s = QGuiApplication::primaryScreen();
    const QImage image = s ? s->grabWindow(0, rect.left, rect.top, rect.width(), rect.height())
                                 .toImage()
                                 .convertToFormat(QImage::Format_BGR888)
                           : QImage();
    // A window system that lets no program read the screen gives nothing:
    // never a black picture in its place.
    if (image.isNull())
        throw Error("impossible de lire l'écran : le système de fenêtres (" + QGuiApplication::platformName().toStdString()
                    + ") ne le permet pas.");
    const int w = std::min(image.width(), out.width());
    for (int y = 0; y < std::min(image.height(), out.height()); ++y)
        std::memcpy(out.scanLine(y), image.constScanLine(y), static_cast<std::size_t>(3) * w);
}

std::optional<CursorImage> QtScreenSource::cursor()
{
    return std::nullopt; // no portable way to read the pointer's image
}

} // namespace ekx
