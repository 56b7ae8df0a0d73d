// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/app/PictureFile.h"

#include "core/app/PictureDecoders.h"
#include "core/Bmp.h"
#include "core/Errors.h"
#include "core/Limits.h"
#include "core/PictureFault.h"

#include <cstring>

namespace ekx {

namespace {

// Turns the bytes of a picture file into a Bitmap by choosing a reader from the signature and
// translating its failures into messages for the user. The readers receive a size check that they
// call before allocating pixels, so an oversized picture stops there. Their PictureFault
// exceptions carry no file name; it is added here, where they become Error.
enum class Format { None, Png, Jpeg, Bmp };

// The formats we read, by their signature, whatever the name says.
Format FormatOf(const std::vector<std::uint8_t>& b)
{
    const auto starts = [&](const char* magic, std::size_t n) {
        // The size is tested first, so an empty or very short file matches nothing instead of
        // being read past its end.
        return b.size() >= n && std::memcmp(b.data(), magic, n) == 0;
    };
    if (starts("\x89PNG\r\n\x1a\n", 8))
        return Format::Png;
    if (starts("\xff\xd8\xff", 3))
        return Format::Jpeg;
    if (starts("BM", 2))
        return Format::Bmp;
    return Format::None;
}

} // namespace

Bitmap DecodePictureFile(const std::vector<std::uint8_t>& bytes, const std::string& shownName, std::uint8_t fill)
{
    const std::string opening = "impossible d'ouvrir « " + shownName + " » : ";
    const Format format = FormatOf(bytes);
    if (format == Format::None)
        throw Error(opening + "ce n'est pas une image PNG, JPEG ou BMP.");
    const std::string kind = format == Format::Jpeg ? "JPEG" : format == Format::Png ? "PNG" : "BMP";

    // Captures by reference, so it is valid only during this call. Each side has its own limit
    // besides the total: 40000 × 10 is refused for its width alone.
    const SizeCheck checkSize = [&](std::int64_t width, std::int64_t height) {
        if (width > 32767 || height > 32767 || !PictureSizeAllowed(width, height))
            throw Error(opening + "l'image fait " + std::to_string(width) + " × " + std::to_string(height)
                        + " pixels, au-delà de ce que le programme traite.");
    };
    try {
        switch (format) {
        case Format::Png:
            return ReadPngPicture(bytes.data(), bytes.size(), checkSize, fill);
        case Format::Jpeg:
            return ReadJpegPicture(bytes.data(), bytes.size(), checkSize, fill);
        // Only BMP reaches this, as None was refused above.
        default:
            return ReadBmpPicture(bytes.data(), bytes.size(), checkSize, fill);
        }
    } catch (const PictureFault& fault) {
        // A refusal is already a full sentence and is shown as it stands, while other causes are
        // short phrases put in brackets. A std::bad_alloc from the JPEG reader is not caught here
        // and reaches the caller.
        switch (fault.kind) {
        case PictureFault::Truncated:
            throw Error(opening + "image " + kind + " illisible, fichier tronqué ou endommagé.");
        case PictureFault::Refused:
            throw Error(opening + fault.what());
        default:
            throw Error(opening + "image " + kind + " illisible (" + fault.what() + ").");
        }
    }
}

} // namespace ekx
