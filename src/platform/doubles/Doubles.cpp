// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/doubles/Doubles.h"

#include "core/Errors.h"

#include <algorithm>
#include <cstring>

namespace ekx::testing {

void FakeScreenSource::readRect(const Rect& rect, Bitmap& out)
{
    reads.push_back(rect);
    // Runs before any pixel is copied, so a screen the hook replaces is the one read.
    if (beforeRead)
        beforeRead();
    for (int y = 0; y < out.height(); ++y) {
        const int sy = rect.top + y;
        std::uint8_t* d = out.scanLine(y);
        // Black first: whatever the copy below does not reach, beside, above or under the screen,
        // stays black.
        std::memset(d, 0, static_cast<std::size_t>(3) * out.width());
        if (sy < 0 || sy >= screen.height())
            continue;
        // Columns of out that fall on the screen, x1 excluded. With a screen 100 wide, out 50 wide
        // and rect.left -10, x0 is 10 and x1 is 50: columns 0 to 9 stay black, the others take
        // screen columns 0 to 39.
        const int x0 = std::max(0, -rect.left);
        const int x1 = std::min(out.width(), screen.width() - rect.left);
        // A rect wholly beside the screen gives x1 at or below x0; a negative width would become a
        // huge size_t.
        if (x0 < x1)
            std::memcpy(d + 3 * x0, screen.scanLine(sy) + 3 * (rect.left + x0), static_cast<std::size_t>(3) * (x1 - x0));
    }
}

void RecordingShell::sendMail(const MailMessage& message)
{
    // A missing client fails before onMail sees the message, a refusal comes after it; neither
    // leaves an entry in mails.
    if (mailFails)
        throw Error("Aucun client de messagerie.");
    if (onMail)
        onMail(message);
    if (mailRefusedStatus != 0)
        throw MailNotTaken("Message refusé.", mailRefusedStatus);
    mails.push_back(message);
}

void RecordingClipboard::setImage(const Bitmap& picture)
{
    if (fails)
        throw Error("Impossible d'ouvrir le presse-papiers.");
    images.push_back(picture);
}

void RecordingClipboard::setText(const std::string& text)
{
    if (fails)
        throw Error("Impossible d'ouvrir le presse-papiers.");
    texts.push_back(text);
}

template <typename T>
static std::optional<T> Next(std::deque<std::optional<T>>& q)
{
    // An empty queue and a queued nullopt look the same to the caller: cancelled.
    if (q.empty())
        return std::nullopt;
    auto v = q.front();
    q.pop_front();
    return v;
}

std::optional<SaveChoice> ScriptedDialogs::saveFile(const SaveRequest& request)
{
    saveRequests.push_back(request);
    return Next(saveAnswers);
}

std::optional<std::string> ScriptedDialogs::chooseFolder(const std::string&, const std::string&)
{
    return Next(folderAnswers);
}

std::optional<FontChoice> ScriptedDialogs::chooseFont(const FontChoice& initial)
{
    fontRequests.push_back(initial);
    return Next(fontAnswers);
}

std::optional<ApplicationChoice> ScriptedDialogs::chooseApplication(const std::string&,
                                                                    const std::vector<ApplicationChoice>&)
{
    return Next(applicationAnswers);
}

} // namespace ekx::testing
