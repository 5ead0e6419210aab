#include <gtest/gtest.h>

#include "zip/text.h"

TEST(TextHelpers, AddBackslash)
{
    const std::pair<std::string, std::string> cases[] = {{"", ""}, {"/x/", "/x/"}, {"/x", "/x/"}, {"/", "/"}};
    for (const auto& [in, expected] : cases) {
        std::string s = in;
        AddBackslash(s);
        EXPECT_EQ(s, expected) << in;
    }
}

TEST(TextHelpers, CopyTailAndMax)
{
    EXPECT_EQ(CopyTail("/w/a.txt", 4), "a.txt");
    EXPECT_EQ(CopyTail("abc", 4), "");
    EXPECT_EQ(CopyTail("abc", 1), "abc");
    EXPECT_EQ(Max(-3, 2), 2);
}

TEST(TextHelpers, FileNamePartAndExtension)
{
    EXPECT_EQ(FileNamePart("/home/u/book.epub"), "book.epub");
    EXPECT_EQ(FileNamePart("book.epub"), "book.epub");
    EXPECT_EQ(FileNamePart("a:b.epub"), "a:b.epub");
    EXPECT_EQ(ExtractExtension("/w/a.tar.css"), ".css");
    EXPECT_EQ(ExtractExtension("/w/a.d/x"), "");
    EXPECT_EQ(ExtractExtension("/w/README"), "");
    EXPECT_EQ(ExtractExtension("/w/a:b.c"), ".c");
}

TEST(TextHelpers, HasExtensionIgnoresCase)
{
    struct Case { const char* path; const char* ext; bool expected; };
    const Case cases[] = {
        {"/w/chapter1.XHTML", ".xhtml", true}, {"/w/style.CSS", ".css", true}, {"/w/a.tar.css", ".css", true},
        {"/w/toc.xhtml.bak", ".xhtml", false}, {"/w/cover.svg", ".css", false}, {"/w/noext", ".css", false},
        {"/w/x.css/y", ".css", false}, {"/w/é.CSS", ".css", true},
    };
    for (const Case& c : cases) EXPECT_EQ(HasExtension(c.path, c.ext), c.expected) << c.path << " " << c.ext;
}
