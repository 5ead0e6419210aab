// Packing a folder back into the book it was unpacked from: the entries of
// files that are as they were unpacked are copied as they stand, every other
// one compressed afresh, and the book holds the folder in either case.
#include <set>
#include <string>
#include <vector>

#include "pack_fixture.h"
#include "support/desktop.h"
#include "support/clock.h"
#include "support/filetime.h"
#include "support/noise.h"
#include "support/zipbuilder.h"
#include "zip/kept_entries.h"

namespace {

using TestSupport::ReadFile;
using TestSupport::WriteFile;

// The book's files. Their entries hold level 0's stored blocks, which level
// 9 never writes for them, so that a copied entry is told from a fresh one.
const TestSupport::TBookFiles kBookFiles = {
    {"META-INF/container.xml", TestSupport::SmallContainer},
    {"OEBPS/a.xhtml", std::string(5000, 'a')},
    {"OEBPS/b.xhtml", std::string(5000, 'b')},
    {"OEBPS/content.opf", TestSupport::SmallPackage},
    {"OEBPS/pic.jpg", TestSupport::Noise(300 * 1024, 7)},
};

class PackKeptTest : public PackTest {
protected:
    void SetUp() override
    {
        PackTest::SetUp();
        WriteOldBook();
        const Platform::TFile file = Platform::OpenForReading(book());
        std::vector<TArchiveFile> unpacked;
        ASSERT_EQ(UnzipToFolder(file, work.Path(), {"mimetype", kMime}, {}, &unpacked).Result, TUnzipResult::Unzipped);
        TFolderListing listing;
        ASSERT_TRUE(TSourceFolder(work.Path()).List("*.*", listing.Files, &listing.Stamps));
        kept = {Platform::IdentityOfOpenFile(file), KeptEntriesOf(unpacked, work.Path(), listing)};
    }

    // Writes the book as it was first, and takes its stamp for `kept`.
    void WriteOldBook()
    {
        TestSupport::TZipBuilder builder;
        builder.Stored("mimetype", kMime);
        for (const auto& [name, content] : kBookFiles)
            builder.Deflated(name, content).rawData = TestSupport::Deflate(content, 0);
        WriteFile(book(), builder.Build());
        oldBook = {};
        ASSERT_TRUE(TestSupport::ReadZipLayout(ReadFile(book()), oldBook));
        kept.Identity = Platform::IdentityOfOpenFile(Platform::OpenForReading(book()));
    }

    // Packs the work folder into the book with `kept` lent; the names of the
    // entries whose data are the old book's, byte for byte. The book must
    // hold the work folder's files.
    std::set<std::string> PackAndCopied(unsigned jobs = 0)
    {
        TPackOptions options;
        options.Kept = &kept;
        options.Written = &written;
        options.Work.Jobs = jobs;
        const TestSupport::TZipLayout layout = Pack(kMime, options);
        std::map<std::string, std::string> expected = TestSupport::ReadTree(work.Path());
        expected["mimetype"] = kMime;
        EXPECT_EQ(Unpacked(book()), expected);
        std::set<std::string> copied;
        for (const TestSupport::TZipRecord& entry : layout.entries)
            for (const TestSupport::TZipRecord& old : oldBook.entries)
                if (entry.name == old.name && entry.name != "mimetype" && entry.data == old.data)
                    copied.insert(entry.name);
        return copied;
    }

    // Every file of the book but those named.
    static std::set<std::string> AllBut(const std::set<std::string>& names)
    {
        std::set<std::string> all;
        for (const auto& file : kBookFiles)
            if (names.count(file.first) == 0)
                all.insert(file.first);
        return all;
    }

    TestSupport::TZipLayout oldBook;
    TKeptBook kept;
    TKeptEntries written;
};

TEST_F(PackKeptTest, FilesAsUnpackedKeepTheirCompressedBytesAndEditedOnesAreCompressedAfresh)
{
    WriteFile(work / "OEBPS/a.xhtml", "<p>edited</p>");
    EXPECT_EQ(PackAndCopied(), AllBut({"OEBPS/a.xhtml"}));
    TestSupport::ExpectReadersAccept(book());
}

TEST_F(PackKeptTest, AFileWithItsOldStampButOtherBytesIsCaughtByItsContent)
{
    const std::string path = work / "OEBPS/b.xhtml";
    const Platform::TFileStamp before = Platform::StatPath(path);
    WriteFile(path, std::string(5000, 'c'));
    TestSupport::SetModificationTime(path, before.mtimeSeconds, before.mtimeNanoseconds);
    EXPECT_EQ(PackAndCopied(), AllBut({"OEBPS/b.xhtml"}));
}

TEST_F(PackKeptTest, AnEntryOfTheBookAlteredUnseenIsCaughtWhileItIsCopied)
{
    // One byte of the stored block's content changes, the stream stays
    // whole, and the book's stamp is taken again, as if the change had left
    // no trace: the copy's own check must find it.
    std::string bytes = ReadFile(book());
    const std::size_t at = bytes.find(std::string(5000, 'a'));
    ASSERT_NE(at, std::string::npos);
    bytes[at + 100] = 'x';
    WriteFile(book(), bytes);
    kept.Identity = Platform::IdentityOfOpenFile(Platform::OpenForReading(book()));
    EXPECT_EQ(PackAndCopied(), AllBut({"OEBPS/a.xhtml"}));
}

TEST_F(PackKeptTest, ABookChangedSinceItsEntriesWereTakenLendsNothing)
{
    TestSupport::WaitForTheChangeClockToPass(kept.Identity.ctimeSeconds, kept.Identity.ctimeNanoseconds);
    WriteFile(book(), ReadFile(book()));
    EXPECT_EQ(PackAndCopied(), std::set<std::string>());
}

TEST_F(PackKeptTest, TheNewBookLendsItsOwnEntriesToTheNextPackingWhichGivesTheSameBytes)
{
    WriteFile(work / "OEBPS/a.xhtml", "<p>edited</p>");
    PackAndCopied();
    const std::string first = ReadFile(book());
    EXPECT_EQ(written.size(), kBookFiles.size());
    kept = {Platform::IdentityOfOpenFile(Platform::OpenForReading(book())), written};
    oldBook = {};
    ASSERT_TRUE(TestSupport::ReadZipLayout(first, oldBook));
    EXPECT_EQ(PackAndCopied(), AllBut({}));
    EXPECT_EQ(ReadFile(book()), first);
}

TEST_F(PackKeptTest, OneJobAndManyGiveTheSameBook)
{
    WriteFile(work / "OEBPS/a.xhtml", "<p>edited</p>");
    EXPECT_EQ(PackAndCopied(1), AllBut({"OEBPS/a.xhtml"}));
    const std::string alone = ReadFile(book());
    WriteOldBook();
    EXPECT_EQ(PackAndCopied(4), AllBut({"OEBPS/a.xhtml"}));
    EXPECT_EQ(ReadFile(book()), alone);
}

}  // namespace
