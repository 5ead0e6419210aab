// The folder part, the name part and the trailing "/" of this program's
// paths, the same on every system.
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <string>

using namespace Platform;

namespace {

// Tables of paths and expected parts for functions that work on the text alone, so none of the
// paths has to exist. An empty path stays empty, as adding "/" would turn it into the root.
TEST(PathParts, WithSlashAddsOneOnlyWhereNoneEnds)
{
    const std::pair<std::string, std::string> cases[] = {{"", ""}, {"/x/", "/x/"}, {"/x", "/x/"}, {"/", "/"}};
    for (const auto& [in, expected] : cases)
        EXPECT_EQ(WithSlash(in), expected) << in;
}

TEST(PathParts, FolderAndNameOfEveryShape)
{
    struct Case {
        const char* path;
        const char* folder;
        const char* name;
    };
    // Closing slashes do not count as an empty name: "/w/OEBPS//" still splits into "/w" and
    // "OEBPS". Without any slash the folder is ".", and a colon separates nothing.
    const Case cases[] = {
        {"/home/u/book.epub", "/home/u", "book.epub"},
        {"book.epub", ".", "book.epub"},
        {"a:b.epub", ".", "a:b.epub"},
        {"/book.epub", "/", "book.epub"},
        {"/w/OEBPS/", "/w", "OEBPS"},
        {"/w/OEBPS//", "/w", "OEBPS"},
        {"w/x", "w", "x"},
        {"/", "/", ""},
        {"", ".", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FolderPartOf(c.path), c.folder) << c.path;
        EXPECT_EQ(NamePartOf(c.path), c.name) << c.path;
    }
}

}  // namespace
