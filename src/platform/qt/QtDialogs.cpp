// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/QtDialogs.h"

#include "platform/qt/QtStrings.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QIdentityProxyModel>
#include <QLocale>
#include <QColorDialog>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QDir>
#include <QIcon>
#include <QFile>
#include <QListWidget>
#include <QMessageBox>

namespace ekx {

namespace {

// Our texts break lines with LF then CR; a label shows the LF alone.
QString Displayed(const std::string& s) { return Q(s).remove(QLatin1Char('\r')); }

// Null while none of the application's windows is active; the dialog then opens without an owner.
QWidget* Parent() { return QApplication::activeWindow(); }

// Qt's file model writes dates and sizes in the system's locale: the file
// dialogs show them in the program's (French) one.
class LocalFileColumns : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;
    // Replaces only the display text of the size column (1) and the date column (3). Other roles
    // and columns, and the size cell of a folder, come unchanged from the file model.
    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role == Qt::DisplayRole && files && index.isValid()) {
            // The view's index belongs to this proxy; isDir(), size() and lastModified() need the
            // file model's own index.
            const QModelIndex source = mapToSource(index);
            if (index.column() == 1 && !files->isDir(source))
                return QLocale().formattedDataSize(files->size(source));
            if (index.column() == 3)
                return QLocale().toString(files->lastModified(source), QLocale::ShortFormat);
        }
        return QIdentityProxyModel::data(index, role);
    }
};

void ShowInOurLocale(QFileDialog& dialog)
{
    // The dialog installs its own file model as the proxy's source, which is what data() casts to
    // QFileSystemModel. As a child of the dialog, the proxy is freed with it.
    dialog.setProxyModel(new LocalFileColumns(&dialog));
}

} // namespace

// Takes description and pattern parts in pairs: "Images|*.png;*.jpg|Tous|*.*" splits into four
// parts and gives "Images (*.png *.jpg)" then "Tous (*.*)". The order is kept, since saveFile()
// turns filter numbers into positions in this list.
QStringList QtFilters(const std::string& filter)
{
    const QStringList parts = Q(filter).split(QLatin1Char('|'));
    QStringList out;
    // A last description without patterns is dropped, and an empty filter, which splits into a
    // single part, gives an empty list.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        // Qt separates the patterns inside the parentheses with spaces, not semicolons.
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // A description that already ends with its patterns is shown as it
        // is; Qt reads the patterns from its last parentheses.
        const QString own = QLatin1Char('(') + patterns + QLatin1Char(')');
        // Trimming serves the comparison only: the description is added with its own spaces.
        if (parts[i].trimmed().endsWith(own))
            out << parts[i];
        else
            out << parts[i] + QLatin1Char(' ') + own;
    }
    return out;
}

// Blocks until the box is closed, but exec() runs an event loop of its own, so timers and repaints
// of the application go on meanwhile.
void QtDialogs::message(const std::string& text, const std::string& caption)
{
    QMessageBox box(QMessageBox::NoIcon, caption.empty() ? QApplication::applicationName() : Q(caption),
                    Displayed(text), QMessageBox::Ok, Parent());
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.exec();
}

// Only MessageIcon::Error shows an icon; any other value gives the same plain box as message().
void QtDialogs::messageWithIcon(const std::string& text, const std::string& caption, MessageIcon icon)
{
    // While the application is minimised there is no active window: the box
    // then stands alone, since one owned by an iconified window can stay hidden.
    QMessageBox box(icon == MessageIcon::Error ? QMessageBox::Critical : QMessageBox::NoIcon,
                    caption.empty() ? QApplication::applicationName() : Q(caption), Displayed(text), QMessageBox::Ok,
                    Parent());
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box.exec();
}

// True only for the Yes button, which Enter presses by default; closing the box another way counts
// as no.
bool QtDialogs::question(const std::string& text, const std::string& caption)
{
    QMessageBox box(QMessageBox::Question, caption.empty() ? QApplication::applicationName() : Q(caption),
                    Displayed(text), QMessageBox::Yes | QMessageBox::No, Parent());
    box.setDefaultButton(QMessageBox::Yes);
    // The labels are set by hand so that they stay French whatever translation Qt has loaded.
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Oui"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Non"));
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    return box.exec() == QMessageBox::Yes;
}

// Filter numbers count from 1 in both the request and the answer, while Qt's list counts from 0.
// Returns nullopt when the user cancels.
std::optional<SaveChoice> QtDialogs::saveFile(const SaveRequest& request)
{
    QFileDialog dialog(Parent(), Q(request.title));
    ShowInOurLocale(dialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    const QStringList filters = QtFilters(request.filter);
    dialog.setNameFilters(filters);
    // Number 2 selects filters[1]; a number outside the list leaves the dialog on the filter Qt
    // starts with. The name filters must be set before one can be selected.
    if (request.filterIndex >= 1 && request.filterIndex <= filters.size())
        dialog.selectNameFilter(filters[request.filterIndex - 1]);
    // Qt adds this suffix to a name typed without one.
    dialog.setDefaultSuffix(Q(request.defaultExt));
    if (!request.initialDir.empty())
        dialog.setDirectory(QPath(request.initialDir));
    if (!request.fileName.empty())
        dialog.selectFile(QPath(request.fileName));
    // The option is negative, hence the inversion: asking for the prompt means not setting
    // DontConfirmOverwrite.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    SaveChoice choice;
    choice.fileName = Path(dialog.selectedFiles().first());
    // indexOf() gives -1 for a filter it does not find, so the sum is 0 and the requested number
    // is returned instead. Of two identical filters, the first is reported.
    choice.filterIndex = static_cast<int>(filters.indexOf(dialog.selectedNameFilter())) + 1;
    if (choice.filterIndex < 1)
        choice.filterIndex = request.filterIndex;
    return choice;
}

// Cancelling and an empty selection both give nullopt, so a returned path is not empty.
std::optional<std::string> QtDialogs::chooseFolder(const std::string& title, const std::string& start)
{
    QFileDialog dialog(Parent(), Q(title), QPath(start));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    ShowInOurLocale(dialog);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    const QString dir = dialog.selectedFiles().first();
    if (dir.isEmpty())
        return std::nullopt;
    return Path(dir);
}

// Opens on the initial font and colour and returns a changed copy of initial, or nullopt on
// cancel, in which case a colour already picked is lost too.
std::optional<FontChoice> QtDialogs::chooseFont(const FontChoice& initial)
{
    QFont font(Q(initial.family));
    // A QFont holds its size in pixels or in points, and setting one unsets the other: a positive
    // pixel size wins here.
    if (initial.pixelSize > 0)
        font.setPixelSize(initial.pixelSize);
    else
        font.setPointSize(initial.pointSize);
    font.setBold(initial.bold);
    font.setItalic(initial.italic);
    font.setUnderline(initial.underline);
    font.setStrikeOut(initial.strikeOut);

    // The toolkit's font chooser (real styles only, underline, strikeout)
    // with a colour button of ours, since it offers no colour.
    QDialog dialog(Parent());
    dialog.setWindowTitle(QStringLiteral("Police"));
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    auto* fonts = new QFontDialog(font, &dialog);
    // The chooser is embedded in our dialog, so it must be Qt's own widget, without the buttons
    // that would close it alone.
    fonts->setOptions(QFontDialog::NoButtons | QFontDialog::DontUseNativeDialog);
    // A QFontDialog is a window even when it has a parent; plain widget flags make it a child that
    // the layout can place.
    fonts->setWindowFlags(Qt::Widget);
    fonts->setCurrentFont(font);

    // Red is in the low byte, then green, then blue: 0x00336699 gives red 0x99, green 0x66 and
    // blue 0x33.
    QColor colour(initial.color & 0xFF, (initial.color >> 8) & 0xFF, (initial.color >> 16) & 0xFF);
    auto* colourButton = new QPushButton(QStringLiteral("&Couleur..."), &dialog);
    colourButton->setObjectName(QStringLiteral("colour"));
    auto* swatch = new QLabel(&dialog);
    swatch->setFixedSize(40, 20);
    swatch->setFrameStyle(QFrame::Box | QFrame::Plain);
    swatch->setAutoFillBackground(true);
    // Captures colour by reference, so each call paints its current value. The label shows it only
    // because autoFillBackground is on.
    auto paintSwatch = [swatch, &colour] {
        QPalette palette = swatch->palette();
        palette.setColor(QPalette::Window, colour);
        swatch->setPalette(palette);
    };
    paintSwatch();
    QObject::connect(colourButton, &QPushButton::clicked, &dialog, [&] {
        const QColor picked = QColorDialog::getColor(colour, &dialog, QStringLiteral("Couleur"));
        // Cancelling the colour dialog returns an invalid colour; the former one is then kept.
        if (picked.isValid()) {
            colour = picked;
            paintSwatch();
        }
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

    auto* colourRow = new QHBoxLayout;
    colourRow->addWidget(colourButton);
    colourRow->addWidget(swatch);
    colourRow->addStretch(1);
    colourRow->addWidget(buttons);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(fonts);
    layout->addLayout(colourRow);

    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    const QFont chosen = fonts->currentFont();
    FontChoice out = initial;
    out.family = chosen.family().toStdString();
    // A 20-pixel font reports a point size of -1, giving pixelSize 20 and the initial point size.
    // A 12-point font gives pixelSize 0 and pointSize 12.
    out.pixelSize = chosen.pixelSize() > 0 && chosen.pointSize() <= 0 ? chosen.pixelSize() : 0;
    out.pointSize = chosen.pointSize() > 0 ? chosen.pointSize() : initial.pointSize;
    out.bold = chosen.bold();
    out.italic = chosen.italic();
    out.underline = chosen.underline();
    out.strikeOut = chosen.strikeOut();
    // The reverse of the unpacking above; the top byte comes out as zero.
    out.color = static_cast<std::uint32_t>(colour.red()) | (static_cast<std::uint32_t>(colour.green()) << 8) |
                (static_cast<std::uint32_t>(colour.blue()) << 16);
    return out;
}

// Returns one of the offered entries, or an entry made only of a program path when the user
// browsed for one. Rows are added in the order of offered and not sorted, so a row number is also
// an index into it.
std::optional<ApplicationChoice> QtDialogs::chooseApplication(const std::string& mimeType,
                                                              const std::vector<ApplicationChoice>& offered)
{
    QDialog dialog(Parent());
    dialog.setWindowTitle(QStringLiteral("Ouvrir avec"));
    dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(new QLabel(QStringLiteral("Programme pour ouvrir les fichiers %1 :").arg(Q(mimeType))));
    auto* list = new QListWidget(&dialog);
    list->setIconSize(QSize(24, 24));
    for (const auto& app : offered) {
        const QString icon = Q(app.icon);
        // An icon is given either as a file's absolute path or as a name to look up in the icon
        // theme.
        auto* item = new QListWidgetItem(QDir::isAbsolutePath(icon) ? QIcon(icon) : QIcon::fromTheme(icon), Q(app.name));
        list->addItem(item);
    }
    if (list->count() > 0)
        list->setCurrentRow(0);
    layout->addWidget(list);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    // The action role neither accepts nor rejects, so this button leaves the dialog open until its
    // handler decides.
    QPushButton* other = buttons->addButton(QStringLiteral("Autre programme…"), QDialogButtonBox::ActionRole);
    layout->addWidget(buttons);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    QObject::connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    // With nothing offered, OK would have no row to return; browsing for a program remains
    // possible.
    buttons->button(QDialogButtonBox::Ok)->setEnabled(list->count() > 0);

    // Any program of the file system: the caller makes an application of it.
    QString program;
    // Cancelling the file dialog leaves program empty and returns the user to the list. Choosing a
    // file closes both dialogs.
    QObject::connect(other, &QPushButton::clicked, &dialog, [&] {
        QFileDialog programs(&dialog, QStringLiteral("Choisir un programme"), QStringLiteral("/usr/bin"));
        programs.setFileMode(QFileDialog::ExistingFile);
        ShowInOurLocale(programs);
        if (programs.exec() == QDialog::Accepted && !programs.selectedFiles().isEmpty())
            program = programs.selectedFiles().first();
        if (!program.isEmpty())
            dialog.accept();
    });
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    // Tested before the list, since a row usually stays selected while the user browses.
    if (!program.isEmpty())
        return ApplicationChoice{"", Path(program), ""};
    const int row = list->currentRow();
    // currentRow() is -1 when no row is current.
    if (row < 0 || row >= static_cast<int>(offered.size()))
        return std::nullopt;
    return offered[static_cast<std::size_t>(row)];
}

} // namespace ekx
