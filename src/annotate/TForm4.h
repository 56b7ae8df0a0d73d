// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Insérer du texte": the text to place on the picture and its font.
#include "app/SecondaryForm.h"
#include "core/platform/Dialogs.h"

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

namespace ekx {

// What the text dialog uses of the main window, taken once at its creation.
struct TextDialogHost {
    Dialogs* dialogs = nullptr;
    std::function<void(const std::function<void()>&)> run; // failures to the message box
    std::function<void(const FontChoice&)> fontChosen;     // the label takes the font
    std::function<void(const QString&)> placeText;         // the label shows the text
    static TextDialogHost Of(TForm1* main);
};

class TForm4 : public SecondaryForm {
    Q_OBJECT
public:
    explicit TForm4(TForm1* main);

    QLabel* Label1() const { return Label1_; }
    QLineEdit* Edit1() const { return Edit1_; }
    QPushButton* Style_texte() const { return Style_texte_; }
    QPushButton* OK() const { return OK_; }
    // The font dialog's current font: the last one confirmed.
    const FontChoice& FontDialog1() const { return font_; }

    void Style_texteClick();
    void OKClick();
    void FormKeyPress(QChar key);

protected:
    void FormShow() override;
    // The keys reach the dialog before its controls.
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    QLabel* Label1_ = nullptr;
    QLineEdit* Edit1_ = nullptr;
    QPushButton* Style_texte_ = nullptr;
    QPushButton* OK_ = nullptr;
    TextDialogHost host_;
    FontChoice font_;
};

// A chosen font as the toolkit's font, and its colour.
QFont ToQFont(const FontChoice& choice);
QColor FontColour(const FontChoice& choice);

} // namespace ekx
