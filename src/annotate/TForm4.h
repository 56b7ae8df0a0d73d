// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Insérer du texte": the text to place on the picture and its font.
#include "app/SecondaryForm.h"
#include "core/platform/Dialogs.h"

#include <QFont>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace ekx {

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
    FontChoice font_;
};

// A chosen font as the toolkit's font, and its colour.
QFont ToQFont(const FontChoice& choice);
QColor FontColour(const FontChoice& choice);

} // namespace ekx
