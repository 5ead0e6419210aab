// Held folders when what stands at their path changes: moved away, replaced
// by a link, their parent a link pointed elsewhere. Links are Linux's part.
#include "platform/platform.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <unistd.h>

using namespace Platform;
using TestSupport::ReadFile;
using TestSupport::TTempDir;
using TestSupport::WriteFile;

namespace {

// A folder of someone else's notes that nothing of the tool may touch.
struct TOtherFolder {
    // EXPECT is used because the ASSERT macros return from the function, which a constructor does
    // not allow.
    explicit TOtherFolder(const std::string& path) : Path(path)
    {
        EXPECT_TRUE(MakeFolder(path));
        WriteFile(path + "/notes.txt", "my notes");
    }
    // The count matters as much as the content: it shows that nothing was added beside the notes.
    void ExpectUntouched() const
    {
        EXPECT_EQ(ReadFile(Path + "/notes.txt"), "my notes");
        std::vector<TFolderEntry> entries;
        EXPECT_TRUE(ReadFolder(Path, entries));
        EXPECT_EQ(entries.size(), 1u);
    }
    std::string Path;
};

// Hands the open folder to the caller with one file in it. The file name is appended directly, as
// Path() ends with "/".
THeldFolder HeldWithAFile(const std::string& parent)
{
    THeldFolder held = MakeHeldFolder(parent, "work");
    EXPECT_TRUE(held.IsOpen());
    WriteFile(held.Path() + "edit.xhtml", "my edit");
    return held;
}

TEST(HeldFolderMoved, AnotherFolderAtItsNameIsNeitherReadNorWiped)
{
    TTempDir dir;
    THeldFolder held = HeldWithAFile(dir.Path());
    // Renaming changes the name but not the folder itself, so what is held now stands at "moved"
    // and the old name is free for the other folder.
    ASSERT_EQ(std::rename((dir / "work").c_str(), (dir / "moved").c_str()), 0);
    const TOtherFolder other(dir / "work");

    EXPECT_FALSE(StillAtPath(held));
    EXPECT_EQ(PresentPath(held), dir / "moved/");
    TFileStamp stamp;
    // Names are looked up from the held folder and not from its old path: edit.xhtml is found in
    // "moved", while notes.txt, which stands at the old path, is not.
    EXPECT_TRUE(OpenForReadingBelow(held.Folder(), "edit.xhtml", stamp).IsOpen());
    EXPECT_FALSE(OpenForReadingBelow(held.Folder(), "notes.txt", stamp).IsOpen());

    WipeHeldFolder(held);
    other.ExpectUntouched();
    EXPECT_FALSE(StatEntry(dir / "moved").found);
}

TEST(HeldFolderMoved, ALinkPutInItsPlaceLeadsNowhere)
{
    TTempDir dir;
    THeldFolder held = HeldWithAFile(dir.Path());
    const TOtherFolder other(dir / "elsewhere");
    ASSERT_EQ(std::rename((dir / "work").c_str(), (dir / "moved").c_str()), 0);
    ASSERT_EQ(symlink(other.Path.c_str(), (dir / "work").c_str()), 0);

    EXPECT_FALSE(StillAtPath(held));
    std::vector<TFolderEntry> entries;
    ASSERT_TRUE(ReadFolder(held.Folder(), entries, true));
    // A listing taken through the link would show notes.txt instead.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].name, "edit.xhtml");

    WipeHeldFolder(held);
    other.ExpectUntouched();
    EXPECT_TRUE(StatEntry(dir / "work").found);  // the link is not ours
    EXPECT_FALSE(StatEntry(dir / "moved").found);
}

TEST(HeldFolderMoved, ItsParentLinkPointedElsewhereLeavesTheOtherFolderAlone)
{
    TTempDir dir;
    ASSERT_TRUE(MakeFolder(dir / "real"));
    ASSERT_TRUE(MakeFolder(dir / "other"));
    ASSERT_EQ(symlink((dir / "real").c_str(), (dir / "Documents").c_str()), 0);
    // Made through the link, the folder really stands at real/work; only its recorded path goes by
    // way of Documents.
    THeldFolder held = HeldWithAFile(dir / "Documents/");
    // symlink does not replace an existing name, so the old link has to go first.
    ASSERT_EQ(unlink((dir / "Documents").c_str()), 0);
    ASSERT_EQ(symlink((dir / "other").c_str(), (dir / "Documents").c_str()), 0);
    const TOtherFolder other(dir / "other/work");

    EXPECT_FALSE(StillAtPath(held));
    // The answer names the real place, without the link the folder was made through.
    EXPECT_EQ(PresentPath(held), dir / "real/work/");
    WipeHeldFolder(held);
    other.ExpectUntouched();
    EXPECT_FALSE(StatEntry(dir / "real/work").found);
}

TEST(HeldFolderWalk, NeverGoesThroughALinkedFolder)
{
    TTempDir dir;
    const TOtherFolder other(dir / "outside");
    THeldFolder held = HeldWithAFile(dir.Path());
    ASSERT_EQ(symlink(other.Path.c_str(), (held.Path() + "linked").c_str()), 0);
    ASSERT_EQ(symlink((other.Path + "/notes.txt").c_str(), (held.Path() + "note-link.txt").c_str()), 0);

    EXPECT_FALSE(OpenSubfolder(held.Folder(), "linked").IsOpen());
    TFileStamp stamp;
    // A linked folder in the middle of a relative path is refused as well, not just one opened
    // directly.
    EXPECT_FALSE(OpenForReadingBelow(held.Folder(), "linked/notes.txt", stamp).IsOpen());
    // A linked file is packed as what it leads to, as any source is.
    EXPECT_TRUE(OpenForReadingBelow(held.Folder(), "note-link.txt", stamp).IsOpen());

    // The wipe has to remove both links as entries of their own: "work" must be gone while the
    // notes they lead to stay.
    WipeHeldFolder(held);
    other.ExpectUntouched();
    EXPECT_FALSE(StatEntry(dir / "work").found);
}

}  // namespace
