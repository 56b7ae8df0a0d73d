// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The modal dialogs of the desktop. Texts are UTF-8.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ekx {

struct SaveRequest {
    std::string title;
    std::string filter;       // "Desc|*.png|Desc|*.jpg" pairs
    int filterIndex = 1;      // 1-based
    std::string defaultExt;   // without the dot
    std::string fileName;     // proposed name (kept between uses)
    std::string initialDir;
    bool overwritePrompt = true;
};

struct SaveChoice {
    std::string fileName;
    int filterIndex = 1;
};

struct FontChoice {
    std::string family = "DejaVu Sans";
    int pointSize = 8;
    int pixelSize = 0;        // used instead of pointSize when above 0
    bool bold = false, italic = false, underline = false, strikeOut = false;
    std::uint32_t color = 0;  // 0x00BBGGRR
    bool operator==(const FontChoice&) const = default;
};

struct ApplicationChoice {
    std::string desktopId;    // "org.example.Viewer.desktop"
    std::string name;
    std::string icon;         // theme name or absolute path; may be empty
};

enum class MessageIcon { None, Error };

class Dialogs {
public:
    virtual ~Dialogs() = default;
    // Plain modal box with an OK button; caption empty means the application title.
    virtual void message(const std::string& text, const std::string& caption = {}) = 0;
    // The same box with an icon; without one where the desktop shows none.
    virtual void messageWithIcon(const std::string& text, const std::string& caption, MessageIcon icon)
    {
        (void)icon;
        message(text, caption);
    }
    // A question answered with Oui or Non; true for Oui.
    virtual bool question(const std::string& text, const std::string& caption = {}) = 0;
    virtual std::optional<SaveChoice> saveFile(const SaveRequest& request) = 0;
    virtual std::optional<std::string> chooseFolder(const std::string& title, const std::string& start) = 0;
    virtual std::optional<FontChoice> chooseFont(const FontChoice& initial) = 0;
    virtual std::optional<ApplicationChoice> chooseApplication(const std::string& mimeType,
                                                               const std::vector<ApplicationChoice>& offered) = 0;
};

} // namespace ekx
