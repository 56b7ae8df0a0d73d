#include "platform/qt/QtClipboard.h"

#include "core/Errors.h"

#include <QClipboard>
#include <QGuiApplication>

namespace ekx {

QImage ToQImage(const Bitmap& picture)
{
    if (picture.empty())
        return {};
    if (picture.format() == PixelFormat::pf8bit) {
        QImage image(picture.bits(), picture.width(), picture.height(), picture.stride(), QImage::Format_Indexed8);
        QList<QRgb> table;
        for (const PaletteEntry& e : picture.palette())
            table << qRgb(e.r, e.g, e.b);
        while (table.size() < 256)
            table << qRgb(0, 0, 0);
        image.setColorTable(table);
        return image.copy();
    }
    return QImage(picture.bits(), picture.width(), picture.height(), picture.stride(), QImage::Format_BGR888).copy();
}

void QtClipboard::setImage(const Bitmap& picture)
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        throw Error("Le presse-papiers n'est pas disponible.");
    clipboard->setImage(ToQImage(picture), QClipboard::Clipboard);
}

} // namespace ekx
