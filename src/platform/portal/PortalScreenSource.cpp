// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/portal/PortalScreenSource.h"

#include "core/capture/ScreenChoice.h"
#include "core/platform/portal/PortalPicker.h"
#include "platform/portal/PortalScreenshot.h"

#include <QGuiApplication>
#include <QScreen>

#include <cstdlib>

namespace ekx {

Bitmap PortalScreenSource::takePicture()
{
    PortalOptions options;
    options.onSlowAnswer = onSlowAnswer;
    return TakePortalScreenshot(options);
}

Point PortalScreenSource::PrimaryInPicture(Point pictureSize)
{
    std::vector<ScreenOutput> logical;
    const QScreen* primary = QGuiApplication::primaryScreen();
    for (const QScreen* s : QGuiApplication::screens()) {
        const QRect g = s->geometry();
        logical.push_back({{}, {g.left(), g.top(), g.left() + g.width(), g.top() + g.height()}, s == primary});
    }
    Point origin;
    for (const ScreenOutput& s : ScreensInPicture(logical, pictureSize))
        if (s.primary)
            origin = {s.rect.left, s.rect.top};
    return origin;
}

void PortalScreenSource::readRect(const Rect& rect, Bitmap& out)
{
    const Bitmap picture = takePicture();
    // The picture covers every output from the layout's top-left corner, at
    // the finest output's scale; our coordinates start at the primary
    // screen's corner in it.
    const Point origin = PrimaryInPicture({picture.width(), picture.height()});
    out.reset(out.width(), out.height());
    CopyRect(picture, out, -(origin.x + rect.left), -(origin.y + rect.top));
}

std::optional<Bitmap> PortalScreenSource::wholePicture(Rect* at)
{
    Bitmap picture = takePicture();
    const Point origin = PrimaryInPicture({picture.width(), picture.height()});
    *at = {-origin.x, -origin.y, picture.width() - origin.x, picture.height() - origin.y};
    return picture;
}

std::unique_ptr<Bitmap> PortalScreenSource::pickWindow()
{
    const char* desktops = std::getenv("XDG_CURRENT_DESKTOP");
    if (!PortalOffersPicker(desktops ? desktops : ""))
        return nullptr;
    PortalOptions options;
    options.interactive = true;
    // The picture is what the user picked, as it is.
    return std::make_unique<Bitmap>(TakePortalScreenshot(options));
}

} // namespace ekx
