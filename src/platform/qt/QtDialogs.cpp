#include "platform/qt/QtDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFontDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace ekx {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Our texts break lines with LF then CR; a label shows the LF alone.
QString Displayed(const std::string& s) { return Q(s).remove(QLatin1Char('\r')); }

QWidget* Parent() { return QApplication::activeWindow(); }

} // namespace

QStringList QtFilters(const std::string& filter)
{
    const QStringList parts = Q(filter).split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        out << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return out;
}

void QtDialogs::message(const std::string& text, const std::string& caption)
{
    QMessageBox box(QMessageBox::NoIcon, caption.empty() ? QApplication::applicationName() : Q(caption),
                    Displayed(text), QMessageBox::Ok, Parent());
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.exec();
}

std::optional<SaveChoice> QtDialogs::saveFile(const SaveRequest& request)
{
    QFileDialog dialog(Parent(), Q(request.title));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = QtFilters(request.filter);
    dialog.setNameFilters(filters);
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
        dialog.selectNameFilter(filters[request.filterIndex - 1]);
    dialog.setDefaultSuffix(Q(request.defaultExt));
    if (!request.initialDir.empty())
        dialog.setDirectory(Q(request.initialDir));
    if (!request.fileName.empty())
        dialog.selectFile(Q(request.fileName));
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    SaveChoice choice;
    choice.fileName = dialog.selectedFiles().first().toStdString();
    choice.filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    if (choice.filterIndex < 1)
        choice.filterIndex = request.filterIndex;
    return choice;
}

std::optional<std::string> QtDialogs::chooseFolder(const std::string& title, const std::string& start)
{
    const QString dir = QFileDialog::getExistingDirectory(Parent(), Q(title), Q(start));
    if (dir.isEmpty())
        return std::nullopt;
    return dir.toStdString();
}

std::optional<FontChoice> QtDialogs::chooseFont(const FontChoice& initial)
{
    QFont font(Q(initial.family));
    if (initial.pixelSize > 0)
        font.setPixelSize(initial.pixelSize);
    else
        font.setPointSize(initial.pointSize);
    font.setBold(initial.bold);
    font.setItalic(initial.italic);
    font.setUnderline(initial.underline);
    font.setStrikeOut(initial.strikeOut);
    bool ok = false;
    const QFont chosen = QFontDialog::getFont(&ok, font, Parent());
    if (!ok)
        return std::nullopt;
    FontChoice out = initial;
    out.family = chosen.family().toStdString();
    out.pixelSize = chosen.pixelSize() > 0 && chosen.pointSize() <= 0 ? chosen.pixelSize() : 0;
    out.pointSize = chosen.pointSize() > 0 ? chosen.pointSize() : initial.pointSize;
    out.bold = chosen.bold();
    out.italic = chosen.italic();
    out.underline = chosen.underline();
    out.strikeOut = chosen.strikeOut();
    return out;
}

std::optional<ApplicationChoice> QtDialogs::chooseApplication(const std::string& mimeType,
                                                              const std::vector<ApplicationChoice>& offered)
{
    if (offered.empty())
        return std::nullopt;
    QStringList names;
    for (const auto& a : offered)
        names << Q(a.name);
    bool ok = false;
    const QString picked = QInputDialog::getItem(Parent(), QStringLiteral("Ouvrir avec"),
                                                 QStringLiteral("Programme pour les fichiers %1 :").arg(Q(mimeType)),
                                                 names, 0, false, &ok);
    if (!ok)
        return std::nullopt;
    const auto i = names.indexOf(picked);
    if (i < 0)
        return std::nullopt;
    return offered[static_cast<std::size_t>(i)];
}

} // namespace ekx
