// SPDX-License-Identifier: GPL-3.0-or-later
// "Copier le texte": the text of the picture, read by Tesseract on the
// worker thread, on the clipboard as plain text.
#include "app/StatusBar.h"
#include "app/TForm1.h"
#include "core/text/TextRecognition.h"

#include <cmath>

namespace ekx {

void TForm1::CopierTexte1Click()
{
    if (picture().empty()) {
        services_.dialogs.message("Il n'y a pas de capture dont copier le texte.");
        return;
    }
    // A module that cannot load is said before any progress bar shows.
    PrepareTextRecognition();
    // The picture is in device pixels: text drawn at 200 % is twice as tall.
    const int dpi = int(std::lround(kScreenDotsPerInch * devicePixelRatioF()));
    RecognizedText text;
    RunInBackground(QStringLiteral("Reconnaissance du texte..."),
                    [&text, dpi, copy = picture()] { text = RecognizeText(copy, dpi); });
    // Said where the saves say theirs: the panel before keeps "Capture la
    // même zone", which tells that the next zone capture skips the overlay.
    if (text.lines == 0) {
        statusBar_->setPanelText(3, QStringLiteral("Aucun texte reconnu"));
        return;
    }
    services_.clipboard.setText(text.text);
    statusBar_->setPanelText(3, text.lines == 1 ? QStringLiteral("1 ligne copiée")
                                                : QStringLiteral("%1 lignes copiées").arg(text.lines));
}

} // namespace ekx
