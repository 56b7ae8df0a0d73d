// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Test doubles of the desktop services: scripted answers, and a record of
// what the program asked for.
#include "core/platform/Services.h"

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ekx::testing {

// A screen made of a bitmap at (0, 0); pixels outside it read black.
class FakeScreenSource : public ScreenSource {
public:
    Bitmap screen;
    Rect work{0, 0, 0, 0};           // empty: the whole screen
    Rect primary{0, 0, 0, 0};        // empty: the whole screen
    std::optional<CursorImage> cursorState;
    std::optional<Rect> foreground;
    // The active window handed out whole (a compositor that draws it, as
    // KWin), and whether the pointer was asked with it.
    std::optional<Bitmap> wholeWindow;
    std::vector<bool> wholeWindowPointer;
    std::vector<Rect> reads;
    std::function<void()> beforeRead; // lets a test change the screen at grab time
    bool pointerDrawn = true;         // false: as a Wayland source, which cannot draw it
    bool windowsHidden = false;       // true: as a Wayland source, which sees no window
    std::vector<ScreenOutput> outputs; // the monitors the desktop holds; none: one screen

    Point primaryScreenSize() override
    {
        const Rect r = primaryScreenRect();
        return {r.width(), r.height()};
    }
    Rect primaryScreenRect() override { return primary.isEmpty() ? desktopRect() : primary; }
    Rect desktopRect() override { return {0, 0, screen.width(), screen.height()}; }
    Rect workArea() override { return work.isEmpty() ? desktopRect() : work; }
    void readRect(const Rect& rect, Bitmap& out) override;
    std::optional<CursorImage> cursor() override { return cursorState; }
    std::optional<Rect> foregroundWindowRect() override { return foreground; }
    std::unique_ptr<Bitmap> activeWindowPicture(bool pointer) override
    {
        wholeWindowPointer.push_back(pointer);
        return wholeWindow ? std::make_unique<Bitmap>(*wholeWindow) : nullptr;
    }
    bool drawsPointer() override { return pointerDrawn; }
    bool hidesWindows() override { return windowsHidden; }
    std::vector<ScreenOutput> screens() override { return outputs; }
};

class RecordingPause : public Pause {
public:
    std::vector<int> pauses;
    std::function<void(int)> onPause;
    void pause(int milliseconds) override
    {
        pauses.push_back(milliseconds);
        if (onPause)
            onPause(milliseconds);
    }
};

class RecordingShell : public Shell {
public:
    std::vector<std::string> opened;
    std::vector<std::string> defaultBmpApps;
    std::vector<MailMessage> mails;
    bool mailFails = false;
    int mailRefusedStatus = 0;                      // when not 0: MailNotTaken with it
    std::function<void(const MailMessage&)> onMail; // sees the desktop as the client would
    std::vector<std::pair<std::string, std::string>> openedWith; // desktop id, file
    void openFile(const std::string& path) override { opened.push_back(path); }
    void openFileWith(const std::string& id, const std::string& path) override
    {
        openedWith.emplace_back(id, path);
        opened.push_back(path);
    }
    void setDefaultBmpApplication(const std::string& id) override { defaultBmpApps.push_back(id); }
    void sendMail(const MailMessage& message) override;
    // Answers of applicationsFor, and the types asked for.
    std::vector<ApplicationChoice> applications;
    std::vector<std::string> applicationTypes;
    std::vector<std::string> addedPrograms;
    std::vector<ApplicationChoice> applicationsFor(const std::string& mimeType) override
    {
        applicationTypes.push_back(mimeType);
        return applications;
    }
    ApplicationChoice addApplication(const std::string& program, const std::string&) override
    {
        addedPrograms.push_back(program);
        return {"custom-" + std::to_string(addedPrograms.size()) + ".desktop", program, ""};
    }
};

class RecordingClipboard : public Clipboard {
public:
    std::vector<Bitmap> images;
    std::vector<std::string> texts;
    bool fails = false;
    void setImage(const Bitmap& picture) override;
    void setText(const std::string& text) override;
};

// Answers come from queues filled by the test; an empty queue answers
// "cancelled". Every message shown is recorded.
class ScriptedDialogs : public Dialogs {
public:
    struct Shown {
        std::string text, caption;
        MessageIcon icon = MessageIcon::None;
    };
    std::vector<Shown> messages;
    std::deque<std::optional<SaveChoice>> saveAnswers;
    std::vector<SaveRequest> saveRequests;
    std::deque<std::optional<std::string>> folderAnswers;
    std::deque<std::optional<FontChoice>> fontAnswers;
    std::vector<FontChoice> fontRequests;
    std::deque<std::optional<ApplicationChoice>> applicationAnswers;
    std::function<void(const std::string&)> onMessage;
    // Answers to questions, in order; an empty queue answers no. Each
    // question is recorded among the messages too.
    std::deque<bool> questionAnswers;
    std::vector<std::string> questions;

    void message(const std::string& text, const std::string& caption) override
    {
        messages.push_back({text, caption});
        if (onMessage)
            onMessage(text);
    }
    void messageWithIcon(const std::string& text, const std::string& caption, MessageIcon icon) override
    {
        message(text, caption);
        messages.back().icon = icon;
    }
    bool question(const std::string& text, const std::string& caption) override
    {
        questions.push_back(text);
        message(text, caption);
        if (questionAnswers.empty())
            return false;
        const bool yes = questionAnswers.front();
        questionAnswers.pop_front();
        return yes;
    }
    std::optional<SaveChoice> saveFile(const SaveRequest& request) override;
    std::optional<std::string> chooseFolder(const std::string&, const std::string&) override;
    std::optional<FontChoice> chooseFont(const FontChoice& initial) override;
    std::optional<ApplicationChoice> chooseApplication(const std::string&,
                                                       const std::vector<ApplicationChoice>&) override;
};

// All five doubles together.
struct FakeServices {
    FakeScreenSource screen;
    ScriptedDialogs dialogs;
    RecordingPause pause;
    RecordingShell shell;
    RecordingClipboard clipboard;
    Services services() { return {screen, dialogs, pause, shell, clipboard}; }
};

} // namespace ekx::testing
