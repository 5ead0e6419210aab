// Little-endian helpers and the bounds-checked reader.
#include "zip/bytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "zip/zipformat.h"

namespace {

// Checks the little-endian get and put helpers, the RangeFits bounds test and TByteReader on small
// arrays written out byte by byte. The reader tests go from reads that succeed to the failed
// state, which lasts once a read leaves the data. The largest 64-bit value serves as an offset or
// length whose sum with another would wrap.
constexpr std::uint64_t kMax64 = std::numeric_limits<std::uint64_t>::max();

TEST(Bytes, GetReadsLittleEndian)
{
    const std::uint8_t bytes[] = {0x50, 0x4B, 0x03, 0x04, 0xFF, 0x80};
    EXPECT_EQ(GetU16(bytes), 0x4B50);
    EXPECT_EQ(GetU32(bytes), kLocalHeaderSignature);
    EXPECT_EQ(GetU16(bytes + 4), 0x80FF);
    EXPECT_EQ(GetU32(bytes + 2), 0x80FF0403u);
}

TEST(Bytes, PutWritesLittleEndian)
{
    std::uint8_t bytes[6] = {};
    PutU32(bytes, kEndRecordSignature);
    PutU16(bytes + 4, 0xBEEF);
    const std::uint8_t expected[] = {0x50, 0x4B, 0x05, 0x06, 0xEF, 0xBE};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(bytes[i], expected[i]) << i;
    PutU32(bytes, 0xFFFFFFFFu);
    EXPECT_EQ(GetU32(bytes), 0xFFFFFFFFu);
}

TEST(Bytes, RangeFitsCannotOverflow)
{
    struct Case {
        std::uint64_t size, offset, length;
        bool fits;
    };
    // An empty range fits at the very end (10, 10, 0) but not beyond it (10, 11, 0). With wrapping
    // addition 1 + kMax64 is 0 and kMax64 + 2 is 1, so a plain offset + length <= size would
    // accept both.
    const Case cases[] = {
        {10, 0, 10, true},      {10, 10, 0, true},         {10, 9, 1, true},           {10, 9, 2, false},
        {10, 11, 0, false},     {0, 0, 0, true},           {0, 0, 1, false},           {10, 1, kMax64, false},
        {10, kMax64, 2, false}, {kMax64, kMax64, 0, true}, {kMax64, 1, kMax64, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(RangeFits(c.size, c.offset, c.length), c.fits) << c.size << " " << c.offset << " " << c.length;
}

TEST(ByteReader, SequentialReadsMoveTheCursor)
{
    const std::uint8_t bytes[] = {1, 0, 2, 0, 0, 0, 9, 8, 7};
    TByteReader reader(bytes, sizeof bytes);
    EXPECT_EQ(reader.U16(), 1);
    EXPECT_EQ(reader.U32(), 2u);
    EXPECT_EQ(reader.Position(), 6u);
    // Take moves this cursor from 6 to 9, while the new reader counts from its own start: its
    // offset 1 holds 8, 7, read as 0x0708.
    TByteReader rest = reader.Take(3);
    EXPECT_TRUE(reader.Ok());
    EXPECT_EQ(reader.Remaining(), 0u);
    ASSERT_EQ(rest.Size(), 3u);
    EXPECT_EQ(rest.Data()[0], 9);
    EXPECT_EQ(rest.U16At(1), 0x0708);
    EXPECT_TRUE(rest.Ok());
}

TEST(ByteReader, RandomAccessLeavesTheCursor)
{
    const std::uint8_t bytes[] = {0, 0, 0x34, 0x12};
    TByteReader reader(bytes, sizeof bytes);
    EXPECT_EQ(reader.U16At(2), 0x1234);
    EXPECT_EQ(reader.Position(), 0u);
    // The end itself is a valid position, with nothing left to read.
    reader.Seek(4);
    EXPECT_TRUE(reader.Ok());
    EXPECT_EQ(reader.Remaining(), 0u);
}

// Every read past the end fails, returns nothing and poisons the reader.
TEST(ByteReader, ReadsPastTheEndFailForGood)
{
    const std::uint8_t bytes[] = {1, 2, 3, 4, 5};
    using Read = void (*)(TByteReader&);
    const Read reads[] = {
        [](TByteReader& r) { EXPECT_EQ(r.U32At(2), 0u); },
        [](TByteReader& r) { EXPECT_EQ(r.U16At(kMax64), 0); },
        [](TByteReader& r) { EXPECT_EQ(r.Range(1, kMax64).Size(), 0u); },
        [](TByteReader& r) { EXPECT_FALSE(r.Range(6, 0).Ok()); },
        [](TByteReader& r) { r.Seek(6); },
        [](TByteReader& r) {
            r.Skip(4);
            // From position 4 a wrapping sum would land on 3, back inside the five bytes.
            r.Skip(kMax64);
        },
        [](TByteReader& r) {
            // Leaves one byte, too few for the U16.
            r.U32();
            r.U16();
        },
        [](TByteReader& r) { EXPECT_EQ(r.Take(6).Data(), nullptr); },
    };
    for (const Read read : reads) {
        TByteReader reader(bytes, sizeof bytes);
        read(reader);
        EXPECT_FALSE(reader.Ok());
        // Offset 0 is in bounds and would give 0x0201, so the zero comes from the earlier failure.
        EXPECT_EQ(reader.U16At(0), 0) << "a failed reader reads nothing more";
        EXPECT_FALSE(reader.Ok());
    }
}

}  // namespace
