// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace ekx {

// The blocking pauses the capture commands make on the interface thread.
class Pause {
public:
    virtual ~Pause() = default;
    virtual void pause(int milliseconds) = 0;
};

} // namespace ekx
