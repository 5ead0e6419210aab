// ZipFolder and what only Linux has: links, file modes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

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
