// Wiping files and folder trees, on every system: everything goes but what
// another program holds open, which stays with the folders above it.
#include "platform/platform.h"
#include "support/holder.h"
#include "support/tempdir.h"
#include "platform/nested_tree.h"

#include <gtest/gtest.h>

using namespace Platform;
using TestSupport::ReadFile;
using TestSupport::THolder;
using TestSupport::TTempDir;
using TestSupport::WriteFile;

namespace {

// The wipe reports nothing here, so its effect is read from the disk afterwards. A folder and a
// missing name must both pass without harm.
TEST(WipeFile, DeletesAFileAndLeavesFoldersAlone)
{
    TTempDir dir;
    WriteFile(dir / "secret", std::string(100000, 'x'));
    ASSERT_TRUE(MakeFolder(dir / "folder"));
    for (const char* name : {"secret", "folder", "missing"})
        WipeFileAt(dir / name, TReadOnlyFiles::Stay);
    EXPECT_FALSE(StatEntry(dir / "secret").found);
    EXPECT_TRUE(StatEntry(dir / "folder").isFolder);
}

TEST(WipeFile, AFileHeldOpenElsewhereStays)
{
    TTempDir dir;
    WriteFile(dir / "preview.epub", "in use");
    {
        const THolder holder(dir / "preview.epub");
        // Called with Wipe, so that the holder is the only reason left for the file to stay.
        WipeFileAt(dir / "preview.epub", TReadOnlyFiles::Wipe);
        // Read while still held: the content must not have been overwritten before the wipe gave
        // up.
        EXPECT_EQ(ReadFile(dir / "preview.epub"), "in use");
    }
    // The same call works once the holder is gone, which shows that the open handle made the
    // difference.
    WipeFileAt(dir / "preview.epub", TReadOnlyFiles::Wipe);
    EXPECT_FALSE(StatEntry(dir / "preview.epub").found);
}

TEST(WipeTree, ANestedTreeVanishes)
{
    TTempDir dir;
    const std::string root = dir / "work/";
    MakeNestedTree(root);

    WipeTree(root);

    // The root goes along with its content, but the wipe must not climb to the folder above, which
    // the next line checks.
    EXPECT_FALSE(StatEntry(dir / "work").found);
    EXPECT_TRUE(StatEntry(dir.Path()).isFolder);
}

// RemoveTree is held to the same end state as WipeTree, on the same tree.
TEST(RemoveTree, ANestedTreeVanishes)
{
    TTempDir dir;
    const std::string root = dir / "work/";
    MakeNestedTree(root);

    RemoveTree(root);

    EXPECT_FALSE(StatEntry(dir / "work").found);
    EXPECT_TRUE(StatEntry(dir.Path()).isFolder);
}

TEST(WipeTree, AFileHeldOpenStaysWithTheFoldersAboveIt)
{
    TTempDir dir;
    const std::string root = dir / "work/";
    // The order matters, as each folder is made after its parent; the empty name stands for the
    // root itself.
    for (const char* folder : {"", "held", "held/in", "gone", "gone/deeper"})
        ASSERT_TRUE(MakeFolder(root + folder));
    WriteFile(root + "held/in/open.xhtml", "still read");
    WriteFile(root + "held/other.css", "other");
    WriteFile(root + "gone/deeper/x.opf", "x");
    {
        const THolder holder(root + "held/in/open.xhtml");
        // The open file keeps "held/in", "held" and the root in place. The wipe must carry on past
        // it, so that "other.css" beside the kept folder and the whole of "gone" still disappear.
        WipeTree(root);
    }
    EXPECT_EQ(ReadFile(root + "held/in/open.xhtml"), "still read");
    EXPECT_FALSE(StatEntry(root + "held/other.css").found);
    EXPECT_FALSE(StatEntry(root + "gone").found);
}

}  // namespace
