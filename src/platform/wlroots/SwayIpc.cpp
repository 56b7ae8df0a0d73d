// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wlroots/SwayIpc.h"

#include "core/capture/ScreenChoice.h"
#include "core/FileIO.h"
#include "core/Json.h"
#include "core/UniqueFd.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace ekx {
namespace {

// Message numbers of the IPC protocol. Ask puts one in the request's header and accepts a reply
// only if it carries the same number.
constexpr std::uint32_t kGetOutputs = 3;
constexpr std::uint32_t kGetTree = 4;
// A tree of a few hundred windows takes a few hundred KiB.
constexpr std::uint32_t kMaxAnswer = 16u << 20;
// sway's trees are a few levels deep; a deeper one is not believed.
constexpr int kMaxDepth = 64;
constexpr char kMagic[] = {'i', '3', '-', 'i', 'p', 'c'};

bool WriteAll(int fd, const void* data, std::size_t size)
{
    const auto* p = static_cast<const char*>(data);
    // send: a compositor that went away is no SIGPIPE for us.
    return TransferAll(size, [&](std::size_t at, std::size_t left) { return ::send(fd, p + at, left, MSG_NOSIGNAL); });
}

// A stream socket may hand over an answer in pieces, so each read continues at the offset already
// reached, for the bytes still missing.
bool ReadAll(int fd, void* data, std::size_t size)
{
    auto* p = static_cast<char*>(data);
    return TransferAll(size, [&](std::size_t at, std::size_t left) { return ::read(fd, p + at, left); });
}

// One question on a connection of its own, which closes when socket goes out of scope. Every
// failure gives nullopt: no SWAYSOCK, a refused connection, a timeout, a wrong magic or type, a
// body that is too long or cut short.
std::optional<std::string> Ask(std::uint32_t type)
{
    const char* path = std::getenv("SWAYSOCK");
    sockaddr_un address{};
    // The path must leave room for its final zero in sun_path; strcpy below relies on this test.
    if (!path || !*path || std::strlen(path) >= sizeof address.sun_path)
        return std::nullopt;
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, path);
    const UniqueFd socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (!socket)
        return std::nullopt;
    const int fd = socket.get();
    // A compositor that hangs does not hang us.
    const timeval timeout{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
    std::optional<std::string> answer;
    // 6 bytes of magic, then the body's length and the message type, 4 bytes each in the machine's
    // own byte order. The questions asked here have no body, hence length 0. The same buffer then
    // receives the answer's header.
    char header[14];
    std::memcpy(header, kMagic, 6);
    const std::uint32_t length = 0;
    std::memcpy(header + 6, &length, 4);
    std::memcpy(header + 10, &type, 4);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 && WriteAll(fd, header, 14)
        && ReadAll(fd, header, 14) && std::memcmp(header, kMagic, 6) == 0) {
        std::uint32_t size = 0, answerType = 0;
        std::memcpy(&size, header + 6, 4);
        std::memcpy(&answerType, header + 10, 4);
        // The size comes from the other side: it is bounded before any memory is reserved for it.
        if (answerType == type && size <= kMaxAnswer) {
            std::string body(size, '\0');
            if (ReadAll(fd, body.data(), size))
                answer = std::move(body);
        }
    }
    return answer;
}

std::optional<Rect> RectOf(const JsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const double x = value["x"].toDouble(), y = value["y"].toDouble();
    const double w = value["width"].toDouble(), h = value["height"].toDouble();
    constexpr double kFar = 1 << 20;
    // Written as a negated "all in range" so that a NaN, which fails every comparison, is refused
    // too. The bounds also keep the conversions to int and the sums below from overflowing.
    if (!(std::abs(x) < kFar && std::abs(y) < kFar && w > 0 && w < kFar && h > 0 && h < kFar))
        return std::nullopt;
    // From position and size to edges: x 1920, y 0, 2560 by 1440 becomes 1920, 0, 4480, 1440.
    return Rect{int(x), int(y), int(x) + int(w), int(y) + int(h)};
}

// Depth-first search, tiled children before floating ones; the first focused window found wins.
std::optional<Rect> FocusedIn(const JsonValue& node, int depth)
{
    if (depth > kMaxDepth)
        return std::nullopt;
    if (node["focused"].toBool()) {
        const std::string& type = node["type"].toString();
        // The focus can rest on something other than a window, such as an empty workspace: that
        // gives no rectangle.
        if (type != "con" && type != "floating_con")
            return std::nullopt;
        std::optional<Rect> rect = RectOf(node["rect"]);
        // The title bar lies above the rectangle sway gives.
        if (const auto deco = RectOf(node["deco_rect"]); rect && deco && node["border"].type() == JsonValue::String
            && node["border"].toString() == "normal")
            rect->top -= deco->height();
        // With a top of 100 and a title bar 24 high, the top returned is 76.
        return rect;
    }
    for (const char* key : {"nodes", "floating_nodes"})
        for (const JsonValue& child : node[key].items())
            if (child.isObject())
                if (auto found = FocusedIn(child, depth + 1))
                    return found;
    return std::nullopt;
}

// At most 256 characters of a name, never cutting one in two.
std::string Shortened(const std::string& name)
{
    int characters = 0;
    // UTF-8 continuation bytes (10xxxxxx) are not counted, so the cut falls just before the first
    // byte of the 257th character.
    for (std::size_t i = 0; i < name.size(); ++i)
        if ((static_cast<unsigned char>(name[i]) & 0xC0) != 0x80 && ++characters > 256)
            return name.substr(0, i);
    return name;
}

} // namespace

// Unreadable JSON gives an empty list, and an unusable output is skipped without losing the
// others.
std::vector<SwayOutput> ParseSwayOutputs(const std::string& json)
{
    std::vector<SwayOutput> outputs;
    const std::optional<JsonValue> list = ParseJson(json);
    if (!list)
        return outputs;
    for (const JsonValue& o : list->items()) {
        const auto rect = RectOf(o["rect"]);
        const double scale = o["scale"].toDouble(1);
        if (!o["active"].toBool() || !rect || !(scale > 0 && scale <= 16))
            continue;
        outputs.push_back({Shortened(o["name"].toString()), *rect, scale});
    }
    return outputs;
}

std::optional<Rect> ParseSwayFocusedWindow(const std::string& json)
{
    const std::optional<JsonValue> tree = ParseJson(json);
    if (!tree || !tree->isObject())
        return std::nullopt;
    return FocusedIn(*tree, 0);
}

std::optional<std::vector<SwayOutput>> SwayOutputs()
{
    const auto answer = Ask(kGetOutputs);
    if (!answer)
        return std::nullopt;
    // An answer without a usable output is an empty list, distinct from the nullopt of no answer.
    return ParseSwayOutputs(*answer);
}

std::optional<Rect> SwayFocusedWindow()
{
    const auto answer = Ask(kGetTree);
    if (!answer)
        return std::nullopt;
    return ParseSwayFocusedWindow(*answer);
}

std::vector<ScreenOutput> SwayLayoutLogical(const std::vector<SwayOutput>& outputs)
{
    std::vector<ScreenOutput> logical;
    for (const SwayOutput& o : outputs)
        logical.push_back({o.name, o.rect, logical.empty()});
    return logical;
}

Point SwayPictureSize(const std::vector<SwayOutput>& outputs)
{
    // A 1920x1080 output at scale 1 with a 1280x720 one at scale 1.5 on its right, tops aligned,
    // span 3200x1080: the picture is 4800x1620.
    double scale = 0;
    for (const SwayOutput& o : outputs)
        scale = std::max(scale, o.scale);
    const Rect layout = AllScreensRect(SwayLayoutLogical(outputs));
    return {int(std::lround(layout.width() * scale)), int(std::lround(layout.height() * scale))};
}

} // namespace ekx
