// ZipFolder: what a packed folder looks like inside the archive.
#include <gtest/gtest.h>

#include <algorithm>

#include "pack_fixture.h"
#include "support/environment.h"
#include "support/filetime.h"
#include "support/zipbuilder.h"
#include "support/zipcheck.h"
#include "platform/platform.h"
#include "zip/dostime.h"
#include "zip/epub_pack.h"

using namespace TestSupport;

// The expected order ignores letter case: by byte values "b.css" would come after all the
// capitals, but here it stands between "A.css" and "LICENSE". The order the files are made in is
// deliberately different.
TEST_F(PackTest, StoredMimeTypeFirstThenEveryFileDeflatedInSortedOrder)
{
    Make({{"OEBPS/Text/ch2.xhtml", "<p>two</p>"},
          {"OEBPS/Text/ch1.xhtml", "<p>one</p>"},
          {"META-INF/container.xml", "<container/>"},
          {"OEBPS/content.opf", "<package/>"},
          {"OEBPS/Images/", ""},  // an empty folder leaves no trace
          {"LICENSE", "free"},
          {"b.css", "b{}"},
          {"A.css", "a{}"}});
    const TZipLayout layout = Pack(kMime);
    EXPECT_EQ(Names(layout),
              (std::vector<std::string>{"mimetype", "A.css", "b.css", "LICENSE", "META-INF/container.xml",
                                        "OEBPS/content.opf", "OEBPS/Text/ch1.xhtml", "OEBPS/Text/ch2.xhtml"}));
    // A local header has 30 fixed bytes, then the 8 of the name, so the content starts at 38 only
    // if no extra field lies between. Readers that identify an EPUB by its first bytes depend on
    // these positions.
    const std::string archive = ReadFile(book());
    EXPECT_EQ(archive.substr(30, 8), "mimetype");
    EXPECT_EQ(archive.substr(38, 20), kMime);
    ASSERT_FALSE(layout.entries.empty());
    EXPECT_EQ(layout.entries[0].method, 0);
    EXPECT_EQ(layout.entries[0].flags, 0);
    EXPECT_EQ(layout.entries[0].crc, Crc32(kMime));
    // Starts at 1 to pass over the stored entry. Method 8 is deflate, and flag value 2 marks the
    // strongest compression, so another level would change the expected flags. Inflating each
    // entry proves that its data belong to the name it carries.
    for (std::size_t i = 1; i < layout.entries.size(); ++i) {
        const TZipRecord& r = layout.entries[i];
        EXPECT_EQ(r.method, 8) << r.name;
        EXPECT_EQ(r.flags, 2) << r.name;
        EXPECT_EQ(Inflate(r.data), ReadFile(work / r.name)) << r.name;
    }
    ExpectReadersAccept(book());
}

// The stored entry comes from memory: an ordinary file (a regular file of
// mode 0644, not read-only) stamped with the time of the newest file packed
// (PackTimes has more), and no temporary file is needed, so a temporary
// folder that cannot take one does not matter.
TEST_F(PackTest, TheMimeTypeEntryIsWrittenFromMemory)
{
    Make({{"OEBPS/ch1.xhtml", "<p>one</p>"}, {"OEBPS/ch2.xhtml", "<p>two</p>"}});
    // The newer time goes to the file that is packed first, so taking the time of the last file
    // instead of the newest would be noticed.
    SetModificationTime(work / "OEBPS/ch1.xhtml", 1600000000, 0);
    SetModificationTime(work / "OEBPS/ch2.xhtml", 1000000000, 0);
    // A value inherited from the surroundings could otherwise decide the stamp in place of the
    // files' own times.
    const TEnvironment noEpoch("SOURCE_DATE_EPOCH", nullptr);
    const TTempFolderOverride missingTemp(temp / "missing");
    const TZipLayout layout = Pack(kMime);
    ASSERT_EQ(Names(layout), (std::vector<std::string>{"mimetype", "OEBPS/ch1.xhtml", "OEBPS/ch2.xhtml"}));
    const TZipRecord& mimetype = layout.entries[0];
    EXPECT_EQ(mimetype.data, kMime);
    const Platform::TZipAttributes ordinary = Platform::OrdinaryFileZipAttributes();
    EXPECT_EQ(mimetype.externalAttributes, ordinary.externalAttributes);
    EXPECT_EQ(mimetype.versionMadeBy, ordinary.versionMadeBy);
    const TDosDateTime newest = DosDateTimeOfFileTime(1600000000, 0);
    EXPECT_EQ(mimetype.date, newest.date);
    EXPECT_EQ(mimetype.time, newest.time);
}

TEST_F(PackTest, AnEmptyFolderGivesTheMimeTypeAloneOrAnEmptyArchive)
{
    Make({{"empty/sub/", ""}});
    EXPECT_EQ(Names(Pack(kMime)), (std::vector<std::string>{"mimetype"}));
    ExpectReadersAccept(book());
    Pack("");
    // An archive without entries is its end record alone: the 4 bytes of the signature and 18 zero
    // bytes, 22 in all.
    EXPECT_EQ(ReadFile(book()), std::string("PK\x05\x06", 4) + std::string(18, '\0'));
}

TEST(PackLeftovers, OnlyTheNamedPatternsMatchCaseSensitively)
{
    // The bare "~", "._", ".#" and ".goutputstream-" are here because the variable part of a
    // pattern may be empty.
    const char* const leftovers[] = {
        "ch1.xhtml~",
        "~",
        ".ch1.xhtml.swp",
        ".a.swo",
        ".a.swx",
        "#ch1.xhtml#",
        ".#ch1.xhtml",
        ".#",
        ".DS_Store",
        "._ch1.xhtml",
        "._",
        "Thumbs.db",
        "desktop.ini",
        ".goutputstream-4DQ1X2",
        ".goutputstream-",
    };
    // Near misses, each off by one feature. A single "#" cannot serve as both the opening and the
    // closing mark, "a.swp" lacks the leading dot, ".goutputstream" lacks the hyphen, and
    // "Thumbs.db.bak" goes on past the end of the pattern. Matching more loosely would drop a
    // user's own files from the book.
    const char* const kept[] = {
        "ch1.xhtml",
        "a~b",
        "a.swp",
        ".a.SWP",
        ".a.swpx",
        "#a",
        "a#",
        "#",
        ".ds_store",
        "_.a",
        "thumbs.db",
        "Thumbs.db.bak",
        "Desktop.ini",
        "x.desktop.ini",
        "mimetype",
        ".hidden",
        "a.DS_Store",
        ".goutputstream",
        "goutputstream-4DQ1X2",
        ".Goutputstream-4DQ1X2",
        "a.goutputstream-1",
    };
    for (const char* name : leftovers)
        EXPECT_TRUE(IsLeftoverName(name)) << name;
    for (const char* name : kept)
        EXPECT_FALSE(IsLeftoverName(name)) << name;
}

// ZipFolder is called directly because the fixture's Pack writes to a folder outside the tree. The
// exact list of names also rules out an entry for any file the packing itself puts into the folder
// while it works.
TEST_F(PackTest, ABookWrittenInsideTheFolderIsNotPackedIntoItself)
{
    Make({{"OEBPS/ch1.xhtml", "<p>one</p>"}});
    std::string reason;
    ASSERT_TRUE(ZipFolder(work.Path(), work / "book.epub", &reason, nullptr, WithMimeType(kMime))) << reason;
    TZipLayout layout;
    ASSERT_TRUE(ReadZipLayout(ReadFile(work / "book.epub"), layout));
    EXPECT_EQ(Names(layout), (std::vector<std::string>{"mimetype", "OEBPS/ch1.xhtml"}));
}
