// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The desktop's notification of a capture, shown by a helper of ours.
#include "core/Bitmap.h"
#include "core/text/TextRecognition.h"

#include <string>
#include <vector>

namespace ekx {

// What was written or copied, told by a helper (a fresh run of this
// executable, from "/", holding only a thumbnail and the absolute paths)
// so that neither a script nor the key's launcher ever waits on the
// notification server. Nothing at all without a session bus: starting one
// would leave a bus and a notification daemon behind us. copiedText: the
// text put on the clipboard instead of the picture, when it was.
void NotifyDesktop(const std::vector<std::string>& files, bool copied, const Bitmap& picture,
                   const RecognizedText* copiedText = nullptr);

} // namespace ekx
