/*
 * Checks a growable byte buffer: how its capacity follows the size, that contents survive growth
 * and refused requests, and how it goes to and from files. Capacity is compared exactly, so a
 * change of the growth rule has to change these tables too. Sizes are passed in 64 bits while the
 * capacity is held in 32, which is what the out-of-memory test relies on.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/platform.h"
#include "support/memory_file.h"
#include "support/tempdir.h"
#include "zip/memory.h"

using TestSupport::TTempDir;

struct CapacityStep {
    std::int64_t size;
    std::int32_t capacity;
};

TEST(TMemory, SmallSizesOnAnEmptyBufferTakeTheNextSizeClassUp)
{
    // Below 256 the rows give the power of two strictly above the size, and never less than 16, so
    // 128 gives 256. From 256 on a quarter is added: 256 + 64 = 320.
    const CapacityStep cases[] = {{1, 16}, {15, 16}, {16, 32}, {31, 32}, {128, 256}, {255, 256}, {256, 320}};
    for (const CapacityStep& c : cases) {
        TMemory buffer;
        buffer.SetSize(c.size);
        EXPECT_EQ(buffer.Capacity, c.capacity) << "size " << c.size;
    }
}

TEST(TMemory, CapacityFollowsSizeClassesAndQuarterGrowth)
{
    // Each row continues from the buffer state the row before left.
    const CapacityStep steps[] = {
        {15, 16}, {16, 16}, {17, 32},   {300, 375}, {310, 375}, {400, 500},
        {10, 16}, {0, 0},   {256, 320}, {256, 320}, {64, 128},  {64, 128},
    };
    // The order of the rows matters. Size 16 stays at 16 because it still fits, where an empty
    // buffer would take 32, and 310 stays within the 375 made for 300. Falling to 10 shrinks the
    // buffer again, and 0 leaves no memory.
    TMemory buffer;
    for (const CapacityStep& step : steps) {
        buffer.SetSize(step.size);
        EXPECT_EQ(buffer.Size, step.size) << "size " << step.size;
        EXPECT_EQ(buffer.Capacity, step.capacity) << "size " << step.size;
        EXPECT_EQ(buffer.Data == nullptr, step.capacity == 0) << "size " << step.size;
    }
}

TEST(TMemory, ContentsSurviveGrowthAndAppendKeepsOrder)
{
    TMemory buffer;
    for (std::uint64_t i = 0; i < 40; ++i)
        buffer.Append(&i, 8);
    ASSERT_EQ(buffer.Size, 320);
    for (std::uint64_t i = 0; i < 40; ++i) {
        // The copy into a local avoids reading the byte buffer through a pointer to another type.
        std::uint64_t piece;
        std::memcpy(&piece, buffer.Data + 8 * i, 8);
        EXPECT_EQ(piece, i);
    }
}

TEST(TMemory, SizeOf2GiBRaisesOutOfMemoryAndLeavesBufferAlone)
{
    TMemory buffer;
    buffer.SetData("abc", 3);
    EXPECT_THROW(buffer.SetSize(std::int64_t{1} << 31), Platform::EOutOfMemory);
    // The size would be 3 + 2147483647, which no longer fits 32 bits. The source has only two
    // bytes, so the error must be raised before anything is read from it.
    EXPECT_THROW(buffer.Append("x", std::numeric_limits<std::int32_t>::max()), Platform::EOutOfMemory);
    ASSERT_EQ(buffer.Size, 3);
    EXPECT_EQ(buffer.Capacity, 16);
    EXPECT_EQ(std::memcmp(buffer.Data, "abc", 3), 0);
}

TEST(TMemory, FileRoundTrip)
{
    TTempDir dir;
    TMemory out;
    out.SetData("application/epub+zip", 20);
    out.SaveToFile(dir / "m");
    EXPECT_EQ(TestSupport::ReadFile(dir / "m"), "application/epub+zip");

    TMemory in;
    TestSupport::LoadFromFile(in, dir / "m");
    // The length is given because the buffer holds the 20 bytes without a closing zero.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(in.Data), in.Size), "application/epub+zip");

    TestSupport::WriteFile(dir / "empty", "");
    TMemory empty;
    TestSupport::LoadFromFile(empty, dir / "empty");
    EXPECT_EQ(empty.Size, 0);
    EXPECT_EQ(empty.Data, nullptr);
}

TEST(TMemory, FileErrorsRaiseWithTheirTexts)
{
    TTempDir dir;
    TMemory buffer;
    try {
        TestSupport::LoadFromFile(buffer, dir / "missing");
        // Reached only when the call returns normally; an exception of another type fails the test
        // as well.
        FAIL() << "no error raised";
    } catch (const Platform::EPlatformError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot open file " + Platform::PathForOutside(dir / "missing"));
    }
    try {
        buffer.SaveToFile(dir / "no/such/folder");
        FAIL() << "no error raised";
    } catch (const Platform::EPlatformError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + Platform::PathForOutside(dir / "no/such/folder"));
    }
}
