// Packing and unpacking again gives back every file, byte for byte.
#include <gtest/gtest.h>

#include "pack_fixture.h"
#include "platform/platform.h"
#include "support/zipcheck.h"

using namespace TestSupport;

namespace {

using TTree = std::map<std::string, std::string>;

// Makes the same bytes on every run, so a failure can be repeated. Each byte is bits 13 to 20 of
// the product: index 1 gives 2654435761 >> 13 = 324027, whose low byte is 187.
std::string Binary(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 2654435761u) >> 13);
    return bytes;
}

}  // namespace

TEST_F(PackTest, PackThenUnpackGivesBackEveryFile)
{
    Make({{"META-INF/container.xml", "<container/>"},
          {"OEBPS/Text/\xC3\xA9t\xC3\xA9.xhtml", "<p>\xC3\xA9t\xC3\xA9</p>"},  // UTF-8 name
          {"OEBPS/\xE6\x97\xA5\xE6\x9C\xAC/\xE7\xAB\xA0.xhtml", "<p>CJK</p>"},
          {"OEBPS/Images/cover.bin", Binary(70000)},
          {"OEBPS/empty.txt", ""},
          {"OEBPS/Fonts/", ""},
          {".hidden", "dot file"},
          {"LICENSE", "no extension"}});
    // The tree is read before packing, so the comparison is with the files as they were made. It
    // lists an empty folder under a name ending in a slash, which is the key erased next.
    TTree before = ReadTree(work.Path());
    before.erase("OEBPS/Fonts/");  // empty folders are not kept
    Pack(kMime);
    ExpectReadersAccept(book());
    TTree after = Unpacked(book());
    // Indexing adds an empty string when the entry is absent, so a missing "mimetype" shows up as
    // a failed comparison. It is then erased because the work folder never held one.
    EXPECT_EQ(after["mimetype"], kMime);
    after.erase("mimetype");
    EXPECT_EQ(after, before);
}

TEST_F(PackTest, TheSampleBookSurvivesOpenAndSaveAndStaysValid)
{
    const std::string sample = std::string(QUORL_SOURCE_DIR) + "/examples/sample.epub";
    {
        const Platform::TFile file = Platform::OpenForReading(sample);
        ASSERT_TRUE(file.IsOpen()) << sample;
        // No entry is named to be held back, so "mimetype" is unpacked as a file like the others
        // and is part of the tree kept for comparison.
        ASSERT_EQ(UnzipToFolder(file, work.Path()).Result, TUnzipResult::Unzipped);
    }
    const TTree opened = ReadTree(work.Path());
    ASSERT_EQ(opened.at("mimetype"), kMime);
    // Without this the folder would still hold a "mimetype" file beside the entry that Pack makes
    // from memory.
    WipeFile(work / "mimetype", Platform::TReadOnlyFiles::Wipe);  // as opening does

    const TZipLayout layout = Pack(kMime);
    ASSERT_FALSE(layout.entries.empty());
    EXPECT_EQ(layout.entries[0].name, "mimetype");
    EXPECT_EQ(layout.entries[0].method, 0);
    // The tree taken before the wipe still has "mimetype", so this also proves that the entry made
    // from memory replaces the file exactly.
    EXPECT_EQ(Unpacked(book()), opened);
    ExpectReadersAccept(book());

    TestSupport::ExpectEpubcheckAccepts(book());
}
