// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/Errors.h"

#include <cstring>

namespace ekx {

// Words failures in French: one function returns the text, the other throws it.
std::string OutOfMemoryText(std::string_view doing)
{
    return "mémoire insuffisante pour " + std::string(doing) + ".";
}

void ThrowFileError(const std::string& what, const std::string& path, int err)
{
    // err was copied at the call, so building this text cannot change it.
    throw Error(what + " « " + path + " » : " + std::strerror(err));
}

} // namespace ekx
