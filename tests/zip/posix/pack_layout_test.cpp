// ZipFolder and what only Linux has: links, file modes, files whose names
// differ in case only, which its file systems keep apart, and names that are
// bytes rather than UTF-8.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>

#include "../pack_fixture.h"
#include "support/zipbuilder.h"
#include "support/zipcheck.h"
#include "platform/platform.h"
#include "zip/dostime.h"
#include "zip/epub_pack.h"

using namespace TestSupport;

TEST_F(PackTest, LeftoversOfEditorsAndFileManagersAreNotPacked)
{
    Make({{"OEBPS/ch1.xhtml", "1"},
          {"OEBPS/ch1.xhtml~", "backup"},
          {"OEBPS/.ch1.xhtml.swp", "vim"},
          {"OEBPS/#ch1.xhtml#", "autosave"},
          {"OEBPS/.DS_Store", "mac"},
          {"._ch1.xhtml", "apple double"},
          {"Thumbs.db", "windows"},
          {"OEBPS/desktop.ini", "windows"},
          {"backup~/kept.css", "the folder's name does not count"},
          {"OEBPS/thumbs.db", "case counts"},
          {"OEBPS/a.swp", "no leading dot"},
          {"OEBPS/.goutputstream-4DQ1X2", "a GLib editor's save under way"}});
    // Emacs's lock: a dangling link, which would fail the packing if read.
    ASSERT_EQ(symlink("user@host.1234", (work / "OEBPS/.#ch1.xhtml").c_str()), 0);
    TStringList leftOut;
    TPackOptions options;
    options.LeftOut = &leftOut;
    EXPECT_EQ(Names(Pack(kMime, options)), (std::vector<std::string>{"mimetype", "backup~/kept.css", "OEBPS/a.swp",
                                                                     "OEBPS/ch1.xhtml", "OEBPS/thumbs.db"}));
    std::sort(leftOut.begin(), leftOut.end());
    EXPECT_EQ(leftOut, (TStringList{work / "._ch1.xhtml", work / "OEBPS/#ch1.xhtml#", work / "OEBPS/.#ch1.xhtml",
                                    work / "OEBPS/.DS_Store", work / "OEBPS/.ch1.xhtml.swp",
                                    work / "OEBPS/.goutputstream-4DQ1X2", work / "OEBPS/ch1.xhtml~",
                                    work / "OEBPS/desktop.ini", work / "Thumbs.db"}));
}

TEST_F(PackTest, LinksArePackedAsTheFilesTheyPointTo)
{
    Make({{"OEBPS/ch1.xhtml", "<p>one</p>"}});
    WriteFile(out / "outside.css", "p{color:red}");
    ASSERT_EQ(symlink((out / "outside.css").c_str(), (work / "OEBPS/style.css").c_str()), 0);
    const TZipLayout layout = Pack(kMime);
    EXPECT_EQ(Names(layout), (std::vector<std::string>{"mimetype", "OEBPS/ch1.xhtml", "OEBPS/style.css"}));
    ASSERT_EQ(layout.entries.size(), 3u);
    EXPECT_EQ(Inflate(layout.entries[2].data), "p{color:red}");
}

// On Linux the stored entry is a regular file of mode 0644 from a Unix host,
// so that unpacking tools give it that mode.
TEST_F(PackTest, TheMimeTypeEntryIsARegularFileOfMode0644)
{
    Make({{"OEBPS/ch1.xhtml", "<p>one</p>"}});
    const TZipLayout layout = Pack(kMime);
    ASSERT_FALSE(layout.entries.empty());
    EXPECT_EQ(layout.entries[0].externalAttributes, 0100644u << 16);
    EXPECT_EQ(layout.entries[0].versionMadeBy >> 8, 3) << "Unix, so the mode counts";
}

TEST_F(PackTest, RootMimeTypeFilesOfTheFolderFollowTheCollisionRule)
{
    Make({{"mimetype", "mine"}, {"MimeType", "yours"}, {"OEBPS/mimetype", "deeper"}});
    const TZipLayout withMime = Pack(kMime);
    EXPECT_EQ(Names(withMime),
              (std::vector<std::string>{"mimetype", "MimeType (2)", "mimetype (2)", "OEBPS/mimetype"}));
    ASSERT_EQ(withMime.entries.size(), 4u);
    EXPECT_EQ(Inflate(withMime.entries[1].data), "yours");
    EXPECT_EQ(Inflate(withMime.entries[2].data), "mine");

    // Without a media type the first root file keeps its name, deflated.
    const TZipLayout without = Pack("");
    EXPECT_EQ(Names(without), (std::vector<std::string>{"MimeType", "mimetype (2)", "OEBPS/mimetype"}));
    ASSERT_FALSE(without.entries.empty());
    EXPECT_EQ(without.entries[0].method, 8);
    ExpectReadersAccept(book());
}

// A legacy Latin-1 name (bytes that are not UTF-8) comes back byte for byte.
TEST_F(PackTest, ANameThatIsNotUtf8ComesBackAsItsBytes)
{
    Make({{"OEBPS/caf\xE9.css", "p{}"}, {"OEBPS/ch1.xhtml", "1"}});
    const std::map<std::string, std::string> before = ReadTree(work.Path());
    Pack(kMime);
    ExpectReadersAccept(book());
    std::map<std::string, std::string> after = Unpacked(book());
    EXPECT_EQ(after["mimetype"], kMime);
    after.erase("mimetype");
    EXPECT_EQ(after, before);
}

// A file that the book held when it was opened is packed whatever its name;
// only the leftovers made since are left out.
TEST_F(PackTest, TheBooksOwnFilesArePackedWhateverTheirNames)
{
    Make({{"._cover.jpg", "apple double of the book"},
          {"OEBPS/notes~", "the author's notes"},
          {"OEBPS/desktop.ini", "came with the book"},
          {"OEBPS/ch1.xhtml", "1"},
          {"OEBPS/A.css", "upper"},
          {"OEBPS/a.css", "lower"}});
    TStringList bookFiles;
    ASSERT_TRUE(ListFiles(work.Path(), "*.*", bookFiles));
    Make({{"OEBPS/.goutputstream-ABC123", "made after the open"}, {"OEBPS/ch1.xhtml~", "made after the open"}});
    TStringList leftOut;
    TPackOptions options;
    options.BookFiles = &bookFiles;
    options.LeftOut = &leftOut;
    EXPECT_EQ(Names(Pack(kMime, options)),
              (std::vector<std::string>{"mimetype", "._cover.jpg", "OEBPS/A.css", "OEBPS/a.css", "OEBPS/ch1.xhtml",
                                        "OEBPS/desktop.ini", "OEBPS/notes~"}));
    EXPECT_EQ(leftOut, (TStringList{work / "OEBPS/.goutputstream-ABC123", work / "OEBPS/ch1.xhtml~"}));
    ExpectReadersAccept(book());
}

// A root "mimetype" that is the book's own (a folder unzip made) is not
// packed again; other files of that name still are.
TEST_F(PackTest, ARootMimeTypeThatIsTheBooksOwnIsNotPackedAgain)
{
    Make({{"mimetype", kMime}, {"MimeType", "another"}, {"OEBPS/mimetype", "deeper"}});
    TPackOptions options;
    options.RootMimeTypeIsStored = true;
    const TZipLayout layout = Pack(kMime, options);
    EXPECT_EQ(Names(layout), (std::vector<std::string>{"mimetype", "MimeType (2)", "OEBPS/mimetype"}));
    ASSERT_FALSE(layout.entries.empty());
    EXPECT_EQ(layout.entries[0].method, 0);
    EXPECT_EQ(layout.entries[0].data, kMime);
    ExpectReadersAccept(book());
}
