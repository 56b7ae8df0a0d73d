// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
#include "core/platform/Dialogs.h"

#include <QStringList>

class QWidget;

namespace ekx {

// The desktop's dialogs through Qt; messages are plain boxes with OK.
class QtDialogs : public Dialogs {
public:
    void message(const std::string& text, const std::string& caption = {}) override;
    void messageWithIcon(const std::string& text, const std::string& caption, MessageIcon icon) override;
    bool question(const std::string& text, const std::string& caption = {}) override;
    std::optional<SaveChoice> saveFile(const SaveRequest& request) override;
    std::optional<std::string> chooseFolder(const std::string& title, const std::string& start) override;
    std::optional<FontChoice> chooseFont(const FontChoice& initial) override;
    std::optional<ApplicationChoice> chooseApplication(const std::string& mimeType,
                                                       const std::vector<ApplicationChoice>& offered) override;
};

// "Desc|*.png|Desc2|*.jpg" into Qt's filter list "Desc (*.png)", ...; a
// description that already ends with "(*.png)" stays as it is.
QStringList QtFilters(const std::string& filter);

} // namespace ekx
