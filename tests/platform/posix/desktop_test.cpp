// file:// addresses of Linux paths, their bytes percent-encoded, and back.
#include "platform/desktop.h"

#include <gtest/gtest.h>

using namespace Platform;

namespace {

// Sends each path to its address and back, so that encoding and decoding are held to the same
// table; bytes that are no UTF-8, such as FF, must survive as well.
TEST(DesktopPosix, FileUrisOfPathsAndBack)
{
    const std::pair<const char*, const char*> cases[] = {
        {"/home/me/my book.epub", "file:///home/me/my%20book.epub"},
        {"/a/caf\xC3\xA9 \xFF.epub", "file:///a/caf%C3%A9%20%FF.epub"},
        {"/x/#1?;[%]", "file:///x/%231%3F%3B%5B%25%5D"},
        {"/keep/-_.!~*'()&=:@+$,", "file:///keep/-_.!~*'()&=:@+$,"},
        {"/", "file:///"},
    };
    for (const auto& [path, uri] : cases) {
        EXPECT_EQ(FileUri(path), uri);
        EXPECT_EQ(PathOrAddress(uri), path);
    }
    EXPECT_EQ(FileUri("relative/book.epub"), "");
    EXPECT_EQ(PathOrAddress("file://localhost/a%20b"), "/a b");
    // What names no local path comes back unchanged: other schemes, another host, an encoded slash
    // or zero byte, a cut-off escape, a fragment.
    for (const char* address : {"https://quorl.example/en/help/quorl_epub.htm", "file://server/a", "file:///a%2Fb",
                                "file:///a%00b", "file:///a%4", "file:///a#top", "mailto:me@example.org"})
        EXPECT_EQ(PathOrAddress(address), address);
}

}  // namespace
