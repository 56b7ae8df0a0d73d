// SPDX-License-Identifier: GPL-3.0-or-later
// Taking a buffer's pages in advance changes nothing in it, whatever its
// size and alignment: a fresh buffer stays zero, a written one keeps its bytes.
#include "core/Pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

struct FreeBytes {
    void operator()(std::uint8_t* p) const { std::free(p); }
};

TEST(Pages, TakingThemKeepsTheContent)
{
    struct Case {
        std::size_t size, offset;
    };
    for (const Case c : {Case{0, 0}, Case{4095, 1}, Case{(1u << 20) - 1, 0}, Case{1u << 20, 3},
                         Case{(3u << 20) + 17, 4093}, Case{25u << 20, 0}}) {
        SCOPED_TRACE(std::to_string(c.size) + " bytes at +" + std::to_string(c.offset));
        std::unique_ptr<std::uint8_t, FreeBytes> fresh(
            static_cast<std::uint8_t*>(std::calloc(c.size + c.offset + 1, 1)));
        ASSERT_TRUE(fresh);
        ekx::TakePagesNow(fresh.get() + c.offset, c.size);
        std::size_t nonZero = 0;
        for (std::size_t i = 0; i < c.size + c.offset + 1; ++i)
            nonZero += fresh.get()[i] != 0;
        EXPECT_EQ(nonZero, 0u) << "a fresh buffer stays zero";

        std::unique_ptr<std::uint8_t, FreeBytes> written(static_cast<std::uint8_t*>(std::malloc(c.size + c.offset + 1)));
        ASSERT_TRUE(written);
        for (std::size_t i = 0; i < c.size + c.offset + 1; ++i)
            written.get()[i] = std::uint8_t(i * 131 + 7);
        ekx::TakePagesNow(written.get() + c.offset, c.size);
        std::size_t changed = 0;
        for (std::size_t i = 0; i < c.size + c.offset + 1; ++i)
            changed += written.get()[i] != std::uint8_t(i * 131 + 7);
        EXPECT_EQ(changed, 0u) << "a written buffer keeps its bytes";
    }
}

} // namespace
