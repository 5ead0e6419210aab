/*
 * Runs ResolveHref over a table of document paths and hrefs, expecting either a decoded path from
 * the book's root or nullopt for an href that names no file inside the book.
 */
#include "check/hrefs.h"

#include <gtest/gtest.h>

namespace {

TEST(ResolveHref, GivesThePathInsideTheBook)
{
    // An href starts from its document's folder: "./Text/../Images/a%20b.png" drops "Text" again
    // and gives "OEBPS/Images/a b.png". From OEBPS/ one ".." reaches the root, a second climbs
    // out. An escaped colon (%3A) makes no scheme.
    const struct {
        const char* document;
        const char* href;
        std::optional<std::string> path;
    } cases[] = {
        {"OEBPS/content.opf", "Text/ch1.xhtml", "OEBPS/Text/ch1.xhtml"},
        {"OEBPS/content.opf", "Text/ch1.xhtml#part2", "OEBPS/Text/ch1.xhtml"},
        {"OEBPS/content.opf", "./Text/../Images/a%20b.png", "OEBPS/Images/a b.png"},
        {"OEBPS/content.opf", "a%3Ab%25.css", "OEBPS/a:b%.css"},
        {"OEBPS/content.opf", "../toc.ncx", "toc.ncx"},
        {"content.opf", "ch1.xhtml", "ch1.xhtml"},
        {"OEBPS/content.opf", "/root.css", "root.css"},
        {"OEBPS/content.opf", "Text/%C3%A9t%C3%A9.xhtml", "OEBPS/Text/\xC3\xA9t\xC3\xA9.xhtml"},
        {"OEBPS/content.opf", "a:b.css", std::nullopt},  // the scheme "a:"
        {"OEBPS/content.opf", "../../up.css", std::nullopt},
        {"OEBPS/content.opf", "https://example.org/font.woff", std::nullopt},
        {"OEBPS/content.opf", "data:text/css,p{}", std::nullopt},
        {"OEBPS/content.opf", "#only-a-fragment", std::nullopt},
        {"OEBPS/content.opf", "bad%2", std::nullopt},
        {"OEBPS/content.opf", "bad%zz.css", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ResolveHref(c.document, c.href), c.path) << c.href;
}

}  // namespace
