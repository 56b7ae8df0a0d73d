// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/WaylandRoute.h"

#include "platform/kwin/KWinScreenSource.h"
#include "platform/kwin/KWinScreenshot.h"
#include "platform/wlroots/Grim.h"
#include "platform/wlroots/WlrootsScreenSource.h"

#include <utility>

namespace ekx {

WaylandReader ChooseWaylandReader()
{
    // The bus first: Plasma may have grim installed too, and KWin offers
    // no screencopy to it.
    if (KWinScreenshotOffered())
        return WaylandReader::KWin;
    return GrimInstalled() ? WaylandReader::Grim : WaylandReader::Portal;
}

std::unique_ptr<PictureScreenSource> OpenWaylandSource(WaylandReader reader, PictureScreenSource::TakeWithScreens portal,
                                                       bool pointer, PictureScreenSource::Layout layout,
                                                       std::function<void(const std::string&)> kwinRefused)
{
    if (reader == WaylandReader::KWin)
        return std::make_unique<KWinScreenSource>(std::move(portal), pointer, std::move(layout),
                                                  std::move(kwinRefused));
    // sway's IPC (the outputs, the focused window) wherever sway answers,
    // whoever takes the picture.
    return std::make_unique<WlrootsScreenSource>(std::move(portal), pointer, reader == WaylandReader::Grim,
                                                 std::move(layout));
}

} // namespace ekx
