// SPDX-License-Identifier: GPL-3.0-or-later
// "Copier le texte": the text of the picture, read by Tesseract on the
// worker thread, on the clipboard as plain text.
#include "app/StatusBar.h"
#include "app/TForm1.h"
#include "core/text/TextRecognition.h"
#include "settings/TForm5.h"

#include <cmath>

namespace ekx {

void TForm1::CopierTexte1Click()
{
    if (picture().empty()) {
        services_.dialogs.message("Il n'y a pas de capture dont copier le texte.");
        return;
    }
    // A module that cannot load, or languages that are not installed, are
    // said before any progress bar shows.
    PrepareTextRecognition();
    const LanguageChoice languages =
        TextLanguages(form5_ ? form5_->langues_texte->Text().simplified().remove(QLatin1Char(' ')).toStdString()
                             : std::string());
    // The picture is in device pixels: text drawn at 200 % is twice as tall.
    const int dpi = int(std::lround(kScreenDotsPerInch * devicePixelRatioF()));
    RecognizedText text;
    RunInBackground(QStringLiteral("Reconnaissance du texte..."),
                    [&text, dpi, &languages, copy = picture()] { text = RecognizeText(copy, dpi, languages.languages); });
    // The default read in one of its languages: said with what was read.
    const QString alone = languages.missing.empty() ? QString()
        : QStringLiteral(" (en %1 seulement : langue %2 non installée)")
              .arg(QString::fromStdString(languages.languages), QString::fromStdString(languages.missing));
    // Said where the saves say theirs: the panel before keeps "Capture la
    // même zone", which tells that the next zone capture skips the overlay.
    if (text.lines == 0) {
        statusBar_->setPanelText(3, QStringLiteral("Aucun texte reconnu") + alone);
        return;
    }
    services_.clipboard.setText(text.text);
    statusBar_->setPanelText(3, (text.lines == 1 ? QStringLiteral("1 ligne copiée")
                                                : QStringLiteral("%1 lignes copiées").arg(text.lines)) + alone);
}

} // namespace ekx
