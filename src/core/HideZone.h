// SPDX-License-Identifier: GPL-3.0-or-later
// Hiding a zone of a picture before it is shared: a solid fill, or blocks
// coloured from what lies around the zone. The picture's bytes are replaced:
// nothing of what was under the zone survives in the saved or copied picture.
#pragma once
#include "core/Bitmap.h"
#include "core/Geometry.h"

#include <optional>
#include <string_view>
#include <vector>

namespace ekx {

enum class HideKind { Black, White, Pixelate };

// Side of the blocks for a zone: never under 12 pixels, larger for large
// zones so that their text cannot be read back.
int PixelBlockSide(const Rect& zone);

// Clips zone (left <= right, top <= bottom) to the picture and hides what is
// left of it; the blocks of a pixelated zone are those of the clipped zone.
// A zone outside the picture changes nothing.
void HideZone(Bitmap& picture, Rect zone, HideKind kind);

// Pixelates several zones at once, each clipped to the picture: no zone's
// mosaic takes anything from another zone, whatever their order.
void PixelateZones(Bitmap& picture, const std::vector<Rect>& zones);

// "X,Y,W,H" or "WxH+X+Y"; W and H above 0, X and Y at least 0.
std::optional<Rect> ParseZone(std::string_view text);

} // namespace ekx
