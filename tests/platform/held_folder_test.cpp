// Held folders: made, walked by names from their handle, wiped, on every
// system.
#include "platform/platform.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Platform;
using TestSupport::ReadFile;
using TestSupport::TTempDir;
using TestSupport::WriteFile;

namespace {

// The names an open folder lists, sorted.
std::vector<std::string> NamesIn(const TFolder& folder)
{
    std::vector<TFolderEntry> entries;
    // An EXPECT, because the ASSERT macros return without a value and cannot be used in a function
    // that returns one.
    EXPECT_TRUE(ReadFolder(folder, entries, false));
    std::vector<std::string> names;
    // The slash makes a file and a folder of the same name show up differently in the comparisons.
    for (const TFolderEntry& entry : entries)
        names.push_back(entry.name + (entry.isFolder ? "/" : ""));
    std::sort(names.begin(), names.end());
    return names;
}

TEST(HeldFolder, IsMadeOnceAndHeldWhereItWasMade)
{
    TTempDir dir;
    THeldFolder held = MakeHeldFolder(dir.Path(), "book.epub");
    ASSERT_TRUE(held.IsOpen());
    // The path ends in a slash, so the tests below append names to it directly.
    EXPECT_EQ(held.Path(), dir / "book.epub/");
    EXPECT_TRUE(StatPath(dir / "book.epub").isFolder);
    EXPECT_TRUE(StillAtPath(held));
    EXPECT_EQ(PresentPath(held), held.Path());

    // The second attempt must not hand out the folder that is already held; it fails as a taken
    // name. A missing parent fails too, but must not look like a taken name.
    EXPECT_FALSE(MakeHeldFolder(dir.Path(), "book.epub").IsOpen());
    EXPECT_TRUE(IsNameTaken(LastError()));
    EXPECT_FALSE(MakeHeldFolder(dir / "missing/", "book.epub").IsOpen());
    EXPECT_FALSE(IsNameTaken(LastError()));
}

TEST(HeldFolder, IsWalkedAndReadByNamesFromItsHandle)
{
    TTempDir dir;
    const THeldFolder held = MakeHeldFolder(dir.Path(), "work");
    ASSERT_TRUE(held.IsOpen());
    ASSERT_TRUE(MakeFolder(held.Path() + "OEBPS"));
    ASSERT_TRUE(MakeFolder(held.Path() + "OEBPS/Text"));
    WriteFile(held.Path() + "OEBPS/Text/ch1.xhtml", "chapter one");
    WriteFile(held.Path() + "mimetype", "application/epub+zip");

    // Sorting is by bytes, so upper case comes first: "OEBPS/" before "mimetype".
    EXPECT_EQ(NamesIn(held.Folder()), (std::vector<std::string>{"OEBPS/", "mimetype"}));
    const TFolder oebps = OpenSubfolder(held.Folder(), "OEBPS");
    ASSERT_TRUE(oebps.IsOpen());
    EXPECT_EQ(NamesIn(oebps), (std::vector<std::string>{"Text/"}));
    // A file cannot be opened as a folder, and ".." is refused because it would lead out of the
    // held folder.
    EXPECT_FALSE(OpenSubfolder(held.Folder(), "mimetype").IsOpen());
    EXPECT_FALSE(OpenSubfolder(held.Folder(), "..").IsOpen());

    TFileStamp stamp;
    // One call goes down through several folders from the handle and fills the stamp of the file
    // it opens.
    const TFile file = OpenForReadingBelow(held.Folder(), "OEBPS/Text/ch1.xhtml", stamp);
    ASSERT_TRUE(file.IsOpen());
    EXPECT_EQ(stamp.size, 11);
    // Zeroed and larger than the 11 bytes read, so the text still ends in a zero when it is turned
    // into a string.
    char text[32] = {};
    EXPECT_EQ(ReadSome(file, text, sizeof text), 11);
    EXPECT_EQ(std::string(text), "chapter one");
    EXPECT_FALSE(OpenForReadingBelow(held.Folder(), "OEBPS/Text", stamp).IsOpen());
    EXPECT_FALSE(OpenForReadingBelow(held.Folder(), "OEBPS/missing.css", stamp).IsOpen());
}

TEST(HeldFolder, WipeRemovesTheTreeAndTheFolderAndLetsGo)
{
    TTempDir dir;
    // Lies next to the held folder and must survive the wipe.
    WriteFile(dir / "beside.txt", "beside");
    THeldFolder held = MakeHeldFolder(dir.Path(), "work");
    ASSERT_TRUE(held.IsOpen());
    // A subfolder with a file in it, since a folder can be removed only once it is empty.
    ASSERT_TRUE(MakeFolder(held.Path() + "a"));
    WriteFile(held.Path() + "a/b.css", "body {}");
    WriteFile(held.Path() + "c.opf", "<package/>");

    WipeHeldFolder(held);
    // The wipe also closes the handle, so held cannot be used as a folder afterwards.
    EXPECT_FALSE(held.IsOpen());
    EXPECT_FALSE(StatEntry(dir / "work").found);
    EXPECT_EQ(ReadFile(dir / "beside.txt"), "beside");
}

}  // namespace
