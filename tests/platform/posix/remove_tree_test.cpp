// Removing a tree without the overwrite, on Linux: everything goes as it
// stands, held open, read-only or special, and no link is followed.
#include "platform/platform.h"
#include "support/holder.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace Platform;
using TestSupport::ReadFile;
using TestSupport::TTempDir;
using TestSupport::WriteFile;

TEST(RemoveTree, DeletesEverythingAndFollowsNoLink)
{
    TTempDir dir;
    ASSERT_TRUE(MakeFolder(dir / "outside"));
    WriteFile(dir / "outside/file", "outside file");
    WriteFile(dir / "lonely", "linked file");
    ASSERT_TRUE(MakeFolder(dir / "work"));
    ASSERT_TRUE(MakeFolder(dir / "work/sub"));
    ASSERT_TRUE(MakeFolder(dir / "work/sub/deeper"));
    WriteFile(dir / "work/sub/deeper/held", "held open elsewhere");
    WriteFile(dir / "work/sub/read-only", "read-only");
    // Deleting a file takes write permission on its folder, not on the file, so mode 0444 alone
    // must not keep it.
    ASSERT_EQ(chmod((dir / "work/sub/read-only").c_str(), 0444), 0);
    ASSERT_EQ(mkfifo((dir / "work/fifo").c_str(), 0600), 0);
    // Three kinds of link: to a file, to a folder further down in the tree, and to nothing. The
    // first two targets lie outside work, so following either would damage what the last two
    // checks read.
    ASSERT_EQ(symlink((dir / "lonely").c_str(), (dir / "work/fileLink").c_str()), 0);
    ASSERT_EQ(symlink((dir / "outside").c_str(), (dir / "work/sub/folderLink").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (dir / "work/dangling").c_str()), 0);
    // Lives to the end of the test, so the file is still in use while the tree is removed.
    const TestSupport::THolder holder(dir / "work/sub/deeper/held");

    RemoveTree(dir / "work/");

    EXPECT_FALSE(StatEntry(dir / "work").found);
    EXPECT_EQ(ReadFile(dir / "lonely"), "linked file");
    EXPECT_EQ(ReadFile(dir / "outside/file"), "outside file");
}

TEST(RemoveTree, ALinkNamedAsTheTreeIsRemovedAsALink)
{
    TTempDir dir;
    ASSERT_TRUE(MakeFolder(dir / "real"));
    WriteFile(dir / "real/file", "content");
    // The tree's own name is a link here. With the end slash passed below, the system would
    // resolve work/ to the folder real, so the link itself is reached only by its name without the
    // slash.
    ASSERT_EQ(symlink((dir / "real").c_str(), (dir / "work").c_str()), 0);

    RemoveTree(dir / "work/");

    EXPECT_FALSE(StatEntry(dir / "work").found);
    // The file behind the link is untouched: neither the folder nor its content was taken for the
    // tree.
    EXPECT_EQ(ReadFile(dir / "real/file"), "content");
}
