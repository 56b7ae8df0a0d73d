// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "core/Bitmap.h"

#include <string>

namespace ekx {

class Clipboard {
public:
    virtual ~Clipboard() = default;
    // Places one image on the desktop clipboard; throws Error when it cannot.
    virtual void setImage(const Bitmap& picture) = 0;
    // Places plain UTF-8 text; throws Error when it cannot.
    virtual void setText(const std::string& text) = 0;
};

} // namespace ekx
