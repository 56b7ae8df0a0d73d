// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wlroots/SwayIpc.h"

#include "core/capture/ScreenChoice.h"
#include "core/FileIO.h"
#include "core/UniqueFd.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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

bool ReadAll(int fd, void* data, std::size_t size)
{
    auto* p = static_cast<char*>(data);
    return TransferAll(size, [&](std::size_t at, std::size_t left) { return ::read(fd, p + at, left); });
}

std::optional<std::string> Ask(std::uint32_t type)
{
    const char* path = std::getenv("SWAYSOCK");
    sockaddr_un address{};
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
        if (answerType == type && size <= kMaxAnswer) {
            std::string body(size, '\0');
            if (ReadAll(fd, body.data(), size))
                answer = std::move(body);
        }
    }
    return answer;
}

std::optional<Rect> RectOf(const QJsonValue& value)
{
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject o = value.toObject();
    const double x = o.value("x").toDouble(), y = o.value("y").toDouble();
    const double w = o.value("width").toDouble(), h = o.value("height").toDouble();
    constexpr double kFar = 1 << 20;
    if (!(std::abs(x) < kFar && std::abs(y) < kFar && w > 0 && w < kFar && h > 0 && h < kFar))
        return std::nullopt;
    return Rect{int(x), int(y), int(x) + int(w), int(y) + int(h)};
}

std::optional<Rect> FocusedIn(const QJsonObject& node, int depth)
{
    if (depth > kMaxDepth)
        return std::nullopt;
    if (node.value("focused").toBool()) {
        const QString type = node.value("type").toString();
        if (type != "con" && type != "floating_con")
            return std::nullopt;
        std::optional<Rect> rect = RectOf(node.value("rect"));
        // The title bar lies above the rectangle sway gives.
        if (const auto deco = RectOf(node.value("deco_rect")); rect && deco && node.value("border") == "normal")
            rect->top -= deco->height();
        return rect;
    }
    for (const char* key : {"nodes", "floating_nodes"})
        for (const QJsonValue child : node.value(key).toArray())
            if (child.isObject())
                if (auto found = FocusedIn(child.toObject(), depth + 1))
                    return found;
    return std::nullopt;
}

QJsonDocument Parse(const std::string& json)
{
    if (json.size() > kMaxAnswer)
        return {};
    return QJsonDocument::fromJson(QByteArray::fromRawData(json.data(), qsizetype(json.size())));
}

} // namespace

std::vector<SwayOutput> ParseSwayOutputs(const std::string& json)
{
    std::vector<SwayOutput> outputs;
    for (const QJsonValue value : Parse(json).array()) {
        const QJsonObject o = value.toObject();
        const auto rect = RectOf(o.value("rect"));
        const double scale = o.value("scale").toDouble(1);
        if (!o.value("active").toBool() || !rect || !(scale > 0 && scale <= 16))
            continue;
        outputs.push_back({o.value("name").toString().left(256).toStdString(), *rect, scale});
    }
    return outputs;
}

std::optional<Rect> ParseSwayFocusedWindow(const std::string& json)
{
    const QJsonDocument tree = Parse(json);
    if (!tree.isObject())
        return std::nullopt;
    return FocusedIn(tree.object(), 0);
}

std::optional<std::vector<SwayOutput>> SwayOutputs()
{
    const auto answer = Ask(kGetOutputs);
    if (!answer)
        return std::nullopt;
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
    double scale = 0;
    for (const SwayOutput& o : outputs)
        scale = std::max(scale, o.scale);
    const Rect layout = AllScreensRect(SwayLayoutLogical(outputs));
    return {int(std::lround(layout.width() * scale)), int(std::lround(layout.height() * scale))};
}

} // namespace ekx
