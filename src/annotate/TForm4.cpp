// SPDX-License-Identifier: GPL-3.0-or-later
#include "annotate/TForm4.h"

#include "annotate/AnnotationController.h"
#include "app/TForm1.h"
#include "core/Bitmap.h"

#include <QApplication>
#include <QKeyEvent>

namespace ekx {

// Lets the user type a text and choose its font, and hands both to the annotation controller. The
// style button opens the font chooser, keeps the result in font_, shows it in the edit field and
// passes it on; Ok or Return hides the dialog and passes the text. TextDialogHost::Of ties these
// callbacks to the main window when the dialog is built, with plain pointers, so the window needs
// its controller by then and both must outlive the dialog.
QFont ToQFont(const FontChoice& choice)
{
    QFont font(QString::fromStdString(choice.family));
    // A pixel size wins over a point size. With neither above 0 the font keeps Qt's default size.
    if (choice.pixelSize > 0)
        font.setPixelSize(choice.pixelSize);
    else if (choice.pointSize > 0)
        font.setPointSize(choice.pointSize);
    font.setBold(choice.bold);
    font.setItalic(choice.italic);
    font.setUnderline(choice.underline);
    font.setStrikeOut(choice.strikeOut);
    return font;
}

QColor FontColour(const FontChoice& choice)
{
    return QColor(GetRValue(choice.color), GetGValue(choice.color), GetBValue(choice.color));
}

namespace {

// The label takes the font and its colour, and its caption's size.
void ApplyFont(QWidget* widget, const FontChoice& choice, QPalette::ColorRole role)
{
    widget->setFont(ToQFont(choice));
    // The palette is copied and one role changed, so the widget's other colours stay.
    QPalette palette = widget->palette();
    palette.setColor(role, FontColour(choice));
    widget->setPalette(palette);
}

} // namespace

TextDialogHost TextDialogHost::Of(TForm1* main)
{
    // Without a main window the host stays empty: the style button then does nothing, and Ok just
    // hides the dialog.
    if (!main)
        return {};
    AnnotationController* annotation = main->annotation_.get();
    return {&main->services_.dialogs, [main](const std::function<void()>& handler) { main->Run(handler); },
            [annotation](const FontChoice& font) { annotation->LabelFont(font); },
            [annotation](const QString& text) { annotation->PlaceLabel(text); }};
}

TForm4::TForm4(TForm1* main)
    : SecondaryForm(main, QStringLiteral("Insérer du texte"), 237, 61), host_(TextDialogHost::Of(main))
{
    setObjectName(QStringLiteral("Form4"));
    setFixedSize(237, 61);
    QFont dialogFont = QApplication::font();
    // In pixels, like the fixed positions below, so text and layout keep their proportions.
    dialogFont.setPixelSize(11);
    setFont(dialogFont);

    Label1_ = new QLabel(QStringLiteral("Texte à insérer  :"), this);
    Label1_->setObjectName(QStringLiteral("Label1"));
    Label1_->move(3, 1);
    Label1_->adjustSize();

    Edit1_ = new QLineEdit(this);
    Edit1_->setObjectName(QStringLiteral("Edit1"));
    Edit1_->setGeometry(3, 17, 146, 21);

    Style_texte_ = new QPushButton(QStringLiteral("&Style du texte"), this);
    Style_texte_->setObjectName(QStringLiteral("Style_texte"));
    Style_texte_->setGeometry(156, 8, 75, 20);
    QFont small = dialogFont;
    small.setPixelSize(5);
    Style_texte_->setFont(small);

    OK_ = new QPushButton(QStringLiteral("&Ok"), this);
    OK_->setObjectName(QStringLiteral("OK"));
    OK_->setGeometry(156, 34, 75, 20);

    // Initial font of the dialog: the window font in the window-text colour.
    font_.family = dialogFont.family().toStdString();
    font_.pixelSize = 11;
    // Zero means unused: ToQFont looks at the pixel size first.
    font_.pointSize = 0;
    const QColor text = palette().color(QPalette::WindowText);
    // Packed with red lowest, the way FontColour unpacks it.
    font_.color = RGB(static_cast<std::uint8_t>(text.red()), static_cast<std::uint8_t>(text.green()),
                      static_cast<std::uint8_t>(text.blue()));

    // Return is caught before the focused child sees it, so it confirms the text even while the
    // style button has the focus.
    for (QWidget* w : {static_cast<QWidget*>(Edit1_), static_cast<QWidget*>(Style_texte_), static_cast<QWidget*>(OK_)})
        w->installEventFilter(this);
    connect(Style_texte_, &QPushButton::clicked, this, [this] {
        // The chooser runs under the host's failure handling when there is one, else directly.
        if (host_.run)
            host_.run([this] { Style_texteClick(); });
        else
            Style_texteClick();
    });
    connect(OK_, &QPushButton::clicked, this, [this] { OKClick(); });
}

void TForm4::FormShow()
{
    SecondaryForm::FormShow();
    // Comes after the base class's work, so the focus ends in the text field.
    Edit1_->setFocus();
}

bool TForm4::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
            FormKeyPress(QChar(13));
            // Stops the event here; passed on, it could also reach keyPressEvent through the
            // parent and confirm twice.
            return true;
        }
    }
    return SecondaryForm::eventFilter(watched, event);
}

// Serves the case where the dialog itself has the focus, since the filter watches just the three
// child widgets.
void TForm4::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        FormKeyPress(QChar(13));
    else
        SecondaryForm::keyPressEvent(e);
}

void TForm4::FormKeyPress(QChar key)
{
    if (key == QChar(13))
        OKClick();
}

void TForm4::Style_texteClick()
{
    // Of sets dialogs and fontChosen together, so this test also covers the fontChosen call below.
    if (!host_.dialogs)
        return;
    // The chooser starts from the last confirmed font. A cancel returns no value and leaves font_
    // and the edit field unchanged.
    if (const std::optional<FontChoice> chosen = host_.dialogs->chooseFont(font_)) {
        font_ = *chosen;
        ApplyFont(Edit1_, font_, QPalette::Text);
    }
    // After a cancel this is the last confirmed font: the label stays as it is.
    host_.fontChosen(font_);
}

void TForm4::OKClick()
{
    // Hidden first, so the dialog does not cover the label that placeText shows under the pointer.
    // The field keeps its text, which is read afterwards.
    hide();
    if (host_.placeText)
        host_.placeText(Edit1_->text());
}

} // namespace ekx
