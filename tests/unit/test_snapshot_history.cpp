// SPDX-License-Identifier: GPL-3.0-or-later
// The history keeps differences between neighbouring entries: every entry
// must come back exactly, whatever the edits between them and whatever
// walk of undos, redos and pushes reaches it.
#include "core/SnapshotHistory.h"

#include "support/Pictures.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

using namespace ekx;

namespace {

using ekx::testing::Noise;

using Edit = std::function<Bitmap(const Bitmap&)>;

struct Shape {
    const char* name;
    Edit edit;
};

// Edits of every shape the history meets: nothing, a pixel, a row, a
// stroke-like patch, every byte, another size, another colour table.
const Shape kShapes[] = {
    {"none", [](const Bitmap& b) { return b; }},
    {"one pixel",
     [](const Bitmap& b) {
         Bitmap e = b;
         e.scanLine(b.height() / 2)[b.stride() / 2] ^= 0x5A;
         return e;
     }},
    {"first and last byte",
     [](const Bitmap& b) {
         Bitmap e = b;
         e.bits()[0] ^= 1;
         e.bits()[e.byteCount() - 1] ^= 0x80;
         return e;
     }},
    {"a row",
     [](const Bitmap& b) {
         Bitmap e = b;
         for (int x = 0; x < b.stride(); ++x)
             e.scanLine(b.height() - 1)[x] = std::uint8_t(~e.scanLine(b.height() - 1)[x]);
         return e;
     }},
    {"a patch with gaps",
     [](const Bitmap& b) {
         Bitmap e = b;
         for (int y = 1; y < b.height() - 1; y += 2)
             for (int x = y % 7; x < b.stride(); x += 5)
                 e.scanLine(y)[x] = 0xFF;
         return e;
     }},
    {"full picture",
     [](const Bitmap& b) {
         Bitmap e = b;
         for (std::size_t i = 0; i < e.byteCount(); ++i)
             e.bits()[i] = std::uint8_t(~e.bits()[i]);
         return e;
     }},
    {"size change",
     [](const Bitmap& b) {
         return Noise(b.width() > 40 ? b.width() - 9 : b.width() + 3, b.height() > 20 ? b.height() - 1 : b.height() + 4,
                      std::uint32_t(b.width()), b.format());
     }},
    {"another size, black", [](const Bitmap& b) { return Bitmap(b.height(), b.width(), b.format()); }},
};

} // namespace

TEST(SnapshotHistoryRoundTrip, EveryEditShapeComesBackExactly)
{
    for (PixelFormat format : {PixelFormat::pf24bit, PixelFormat::pf8bit})
        for (const Shape& s : kShapes) {
            SCOPED_TRACE(std::string(s.name) + (format == PixelFormat::pf8bit ? " 8-bit" : " 24-bit"));
            // Three edits of the shape in a row, on an odd width (padded rows).
            std::vector<Bitmap> want{Noise(37, 23, 1, format)};
            for (int i = 0; i < 3; ++i)
                want.push_back(s.edit(want.back()));
            SnapshotHistory h;
            for (const Bitmap& b : want)
                h.push(b);
            for (int i = int(want.size()) - 2; i >= 0; --i) {
                const Bitmap* got = h.undo();
                ASSERT_NE(got, nullptr);
                EXPECT_EQ(*got, want[std::size_t(i)]) << "undo to " << i;
                EXPECT_EQ(got->palette(), want[std::size_t(i)].palette());
            }
            for (std::size_t i = 1; i < want.size(); ++i)
                EXPECT_EQ(*h.redo(), want[i]) << "redo to " << i;
            for (std::size_t i = 0; i < want.size(); ++i)
                EXPECT_EQ(h.at(int(i)), want[i]) << "entry " << i;
        }
}

// A colour table of its own: an 8-bit entry whose bytes match its
// neighbour's but whose colours do not.
TEST(SnapshotHistoryRoundTrip, ColourTablesComeBackWithTheirPictures)
{
    Bitmap a = Noise(9, 4, 3, PixelFormat::pf8bit);
    Bitmap b = a;
    b.palette()[5] = PaletteEntry{1, 2, 3};
    SnapshotHistory h;
    h.push(a);
    h.push(b);
    h.push(a);
    EXPECT_EQ(h.undo()->palette(), b.palette());
    EXPECT_EQ(h.undo()->palette(), a.palette());
    EXPECT_EQ(h.redo()->palette(), b.palette());
}

// Any walk: against full copies of every entry, with the pushes after undos
// appending behind the newest as always.
TEST(SnapshotHistoryRoundTrip, RandomWalksMatchFullCopies)
{
    std::mt19937 random(2024);
    for (int walk = 0; walk < 20; ++walk) {
        SnapshotHistory h;
        std::vector<Bitmap> model;
        int index = 0;
        Bitmap shown = Noise(29, 17, std::uint32_t(walk));
        h.push(shown);
        model.push_back(shown);
        for (int step = 0; step < 60; ++step) {
            const unsigned op = random() % 5;
            if (op <= 1) {
                shown = kShapes[random() % std::size(kShapes)].edit(shown);
                h.push(shown);
                model.push_back(shown);
                index = int(model.size()) - 1;
            } else if (op == 2) {
                const Bitmap* got = h.undo();
                ASSERT_EQ(got != nullptr, index >= 1);
                if (got) {
                    shown = model[std::size_t(--index)];
                    ASSERT_EQ(*got, shown) << "walk " << walk << " step " << step;
                }
            } else if (op == 3) {
                const Bitmap* got = h.redo();
                ASSERT_EQ(got != nullptr, index < int(model.size()) - 1);
                if (got) {
                    shown = model[std::size_t(++index)];
                    ASSERT_EQ(*got, shown) << "walk " << walk << " step " << step;
                }
            } else {
                const int i = int(random() % model.size());
                ASSERT_EQ(h.at(i), model[std::size_t(i)]) << "walk " << walk << " step " << step;
            }
            ASSERT_EQ(h.count(), int(model.size()));
            ASSERT_EQ(h.index(), index);
        }
    }
}

// Small edits cost about what they change, not a picture each.
TEST(SnapshotHistoryRoundTrip, SmallEditsHoldLittle)
{
    const Bitmap base = Noise(500, 400, 9);
    SnapshotHistory h;
    h.push(base);
    Bitmap b = base;
    for (int i = 0; i < 30; ++i) {
        for (int y = 10 * i; y < 10 * i + 16; ++y)
            for (int x = 0; x < 300; ++x)
                b.setPixel(x, y, 0x00FFFF);
        h.push(b);
    }
    const std::size_t raw = base.byteCount(), changed = 30 * 16 * 300 * 3;
    // The newest entry whole, and the one below it as the working copy,
    // ready for an undo; the others only as differences.
    EXPECT_LT(h.heldBytes(), 2 * raw + 2 * changed);
    h.undo();
    h.undo();
    EXPECT_LT(h.heldBytes(), 2 * raw + 2 * changed);
}
