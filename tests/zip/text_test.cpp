/*
 * Pins what the string helpers return for literal inputs: cutting paths, matching extensions,
 * grouping digits and quoting names for messages. The tests share no state, so their order does
 * not matter. Longer sets of inputs stand in tables, where a failed row prints its input and the
 * rows after it still run.
 */
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "zip/text.h"

TEST(TextHelpers, CopyTailAndMax)
{
    // Positions count from 1: the fourth character of "/w/a.txt" is the "a". Position 4 in "abc"
    // is just past the end and gives an empty string.
    EXPECT_EQ(CopyTail("/w/a.txt", 4), "a.txt");
    EXPECT_EQ(CopyTail("abc", 4), "");
    EXPECT_EQ(CopyTail("abc", 1), "abc");
    EXPECT_EQ(Max(-3, 2), 2);
}

TEST(TextHelpers, NamePartAndExtension)
{
    EXPECT_EQ(Platform::NamePartOf("/home/u/book.epub"), "book.epub");
    EXPECT_EQ(Platform::NamePartOf("book.epub"), "book.epub");
    EXPECT_EQ(Platform::NamePartOf("a:b.epub"), "a:b.epub");
    EXPECT_EQ(ExtractExtension("/w/a.tar.css"), ".css");
    // The dot belongs to the folder "a.d", so the name "x" has no extension.
    EXPECT_EQ(ExtractExtension("/w/a.d/x"), "");
    EXPECT_EQ(ExtractExtension("/w/README"), "");
    EXPECT_EQ(ExtractExtension("/w/a:b.c"), ".c");
}

TEST(TextHelpers, HasExtensionIgnoresCase)
{
    struct Case {
        const char* path;
        const char* ext;
        bool expected;
    };
    const Case cases[] = {
        {"/w/chapter1.XHTML", ".xhtml", true}, {"/w/style.CSS", ".css", true},  {"/w/a.tar.css", ".css", true},
        {"/w/toc.xhtml.bak", ".xhtml", false}, {"/w/cover.svg", ".css", false}, {"/w/noext", ".css", false},
        {"/w/x.css/y", ".css", false},         {"/w/é.CSS", ".css", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HasExtension(c.path, c.ext), c.expected) << c.path << " " << c.ext;
}

TEST(TextHelpers, GroupedNumber)
{
    // 999 and 1000 stand on either side of the first comma; the largest 64-bit value has 20
    // digits, which leaves a leading group of two.
    const std::pair<std::uint64_t, const char*> cases[] = {
        {0, "0"},
        {999, "999"},
        {1000, "1,000"},
        {65535, "65,535"},
        {123456789, "123,456,789"},
        {18446744073709551615u, "18,446,744,073,709,551,615"},
    };
    for (const auto& [number, grouped] : cases)
        EXPECT_EQ(GroupedNumber(number), grouped) << number;
}

// A name in a message: printable UTF-8 as it is, controls and bytes that are
// no UTF-8 escaped, so that no name can play tricks on a terminal or a box.
TEST(TextHelpers, QuotedNameEscapesWhatCannotBeShown)
{
    // C1 controls such as C2 85 are well-formed UTF-8 and still escaped, while C2 A0, just past
    // their range, stays. Malformed sequences are escaped byte by byte.
    const std::pair<std::string, std::string> cases[] = {
        {"OEBPS/a.xhtml", "\"OEBPS/a.xhtml\""},
        {"", "\"\""},
        {"caf\xC3\xA9 \xE6\x97\xA5\xF0\x9F\x93\x96", "\"caf\xC3\xA9 \xE6\x97\xA5\xF0\x9F\x93\x96\""},
        {std::string("a\0b", 3), "\"a\\x00b\""},
        {"tab\there\x1B[2J\x7F", "\"tab\\x09here\\x1B[2J\\x7F\""},
        {"c1 \xC2\x85 \xC2\x9B nbsp \xC2\xA0", "\"c1 \\xC2\\x85 \\xC2\\x9B nbsp \xC2\xA0\""},
        {"latin-1 caf\xE9", "\"latin-1 caf\\xE9\""},
        {"overlong \xC0\xAF", "\"overlong \\xC0\\xAF\""},
        {"surrogate \xED\xA0\x80", "\"surrogate \\xED\\xA0\\x80\""},
        {"cut \xE6\x97", "\"cut \\xE6\\x97\""},
        {"past U+10FFFF \xF4\x90\x80\x80", "\"past U+10FFFF \\xF4\\x90\\x80\\x80\""},
    };
    for (const auto& [name, quoted] : cases)
        EXPECT_EQ(QuotedName(name), quoted) << name;
    EXPECT_TRUE(IsWellFormedUtf8("caf\xC3\xA9 \xF0\x9F\x93\x96"));
    EXPECT_FALSE(IsWellFormedUtf8("caf\xE9"));
    EXPECT_FALSE(IsWellFormedUtf8("\xED\xA0\x80"));
}
