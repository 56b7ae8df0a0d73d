// SPDX-License-Identifier: GPL-3.0-or-later
// Taking a buffer's pages in advance gives it its memory at once and changes
// nothing in it, whatever its size and alignment: a fresh buffer stays zero,
// a written one keeps its bytes.
#include "core/Pages.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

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

// The pages of a fresh mapping have no memory until they are touched; once
// taken, every whole page of the range has it, and nothing around it.
TEST(Pages, TakingThemGivesTheMemoryAtOnce)
{
    const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    const std::size_t pages = (8u << 20) / page;
    void* map = ::mmap(nullptr, pages * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(map, MAP_FAILED);
    auto* bytes = static_cast<std::uint8_t*>(map);
    const auto resident = [&] {
        std::vector<unsigned char> in(pages);
        EXPECT_EQ(::mincore(map, pages * page, in.data()), 0);
        std::vector<bool> out(pages);
        for (std::size_t i = 0; i < pages; ++i)
            out[i] = in[i] & 1;
        return out;
    };
    const std::vector<bool> before = resident();
    for (std::size_t i = 0; i < pages; ++i)
        ASSERT_FALSE(before[i]) << "page " << i << " already has memory";

    // From the middle of page 1 to the middle of the second page from the end.
    ekx::TakePagesNow(bytes + page + page / 2, (pages - 3) * page);
    const std::vector<bool> after = resident();
    EXPECT_FALSE(after[0]);
    EXPECT_FALSE(after[1]) << "a page only partly in the range is left alone";
    std::size_t missing = 0;
    for (std::size_t i = 2; i < pages - 2; ++i)
        missing += !after[i];
    EXPECT_EQ(missing, 0u) << "whole pages of the range without memory";
    EXPECT_FALSE(after[pages - 1]);
    ::munmap(map, pages * page);
}

} // namespace
