// The records of windows in the state folder: their text, their locks, and
// which folders they may offer back.
#include "app/core/kept_edits.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "support/environment.h"
#include "support/tempdir.h"
#include "kept_edits_fixture.h"
#include "support/tree.h"
#include "zip/files.h"

namespace {

using TestSupport::ReadTree;
using TestSupport::WriteFile;

// The paths hold a line break, a percent sign and a tab, the characters a line-based text must
// escape. The negative seconds and 999999999 nanoseconds try the edges of the numbers. The parsing
// test below searches the text for some of these values, such as "1700000100" and "77", so a
// change here must be made there too.
TWindowRecord SomeRecord()
{
    TWindowRecord record;
    record.Book = "/books/a\nb%c\td.epub";
    record.BookIdentity.found = record.BookIdentity.isRegular = true;
    record.BookIdentity.device = 2049;
    record.BookIdentity.file = 123456789012345;
    record.BookIdentity.size = 4096;
    record.BookIdentity.mtimeSeconds = 1700000000;
    record.BookIdentity.mtimeNanoseconds = 5;
    record.BookIdentity.ctimeSeconds = -3;
    record.BookIdentity.ctimeNanoseconds = 999999999;
    record.WorkFolder = "/home/u/Documents/a\nb%c\td.epub(2)/";
    record.FolderDevice = 2049;
    record.FolderFile = 77;
    record.OpenTime = 1700000100;
    return record;
}

TEST(WindowRecord, ReadsBackWhatItWroteAndRefusesDamagedText)
{
    const TWindowRecord record = SomeRecord();
    const std::string text = RecordText(record);
    EXPECT_EQ(text.find('\t'), std::string::npos);
    TWindowRecord read;
    ASSERT_TRUE(ParseRecord(text, read));
    EXPECT_EQ(read.Book, record.Book);
    EXPECT_EQ(read.WorkFolder, record.WorkFolder);
    EXPECT_TRUE(Platform::SameFileUnchanged(read.BookIdentity, record.BookIdentity));
    EXPECT_EQ(read.FolderFile, record.FolderFile);
    EXPECT_EQ(read.OpenTime, record.OpenTime);

    // Drops one whole line: the search stops at the line break before the key, which is kept, and
    // the text goes on after the key's own line break. The key must therefore not be on the first
    // line.
    const auto without = [&](const std::string& key) {
        const std::size_t at = text.find("\n" + key + " ");
        return text.substr(0, at + 1) + text.substr(text.find('\n', at + 1) + 1);
    };
    // Changes the first match only. `from` must occur in the text, since replace throws
    // std::out_of_range at a position that find did not find.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string changed = text;
        changed.replace(changed.find(from), from.size(), to);
        return changed;
    };
    // Each text has one flaw: another first line, a line left out, a letter in a number, an escape
    // cut short or not hexadecimal, a number too many, no line break at the end, or a work folder
    // without its closing slash.
    for (const std::string& damaged :
         {std::string(), std::string("quorl_epub window record 2\n") + text.substr(text.find('\n') + 1),
          without("book"), without("folder-identity"), without("opened"), replaced("opened 1700000100", "opened 17x"),
          replaced("%0A", "%0"), replaced("%0A", "%G1"), replaced("77\n", "77 78\n"), text.substr(0, text.size() - 1),
          replaced(".epub(2)/", ".epub(2)")}) {
        TWindowRecord ignored;
        EXPECT_FALSE(ParseRecord(damaged, ignored)) << damaged;
    }
}

// Both holders are in one process and must still shut each other out. A lock owned by the process
// as a whole would let the second one in.
TEST(LockFile, IsHeldByOneHolderAtATime)
{
    TestSupport::TTempDir dir;
    Platform::TLockFile first, second;
    ASSERT_EQ(first.Take(dir / "w.lock"), Platform::TLockResult::Taken);
    EXPECT_EQ(second.Take(dir / "w.lock"), Platform::TLockResult::HeldByAnother);
    first.Release();
    EXPECT_EQ(second.Take(dir / "w.lock"), Platform::TLockResult::Taken);
    // A lock file that cannot be made, here for want of its folder, is told apart from one that is
    // held.
    EXPECT_EQ(Platform::TLockFile().Take(dir / "missing/w.lock"), Platform::TLockResult::Failed);
}

TEST_F(KeptFoldersTest, ARecordOfAWindowThatIsGoneIsFoundOnceAndItsFolderDiscarded)
{
    LeaveRecord(workFolder);
    std::vector<TKeptFolder> kept = FindKeptFolders(book);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0].Record.WorkFolder, workFolder);
    EXPECT_TRUE(LookAtKeptFolder(kept[0]).Changed);  // the book is no archive: nothing to compare with
    // While this opener holds its lock, no other opener gets it.
    EXPECT_TRUE(FindKeptFolders(book).empty());
    EXPECT_TRUE(FindKeptFolders(home / "other.epub").empty());
    DiscardKeptFolder(kept[0]);
    EXPECT_FALSE(Platform::StatEntry(workFolder).found);
    EXPECT_TRUE(FindKeptFolders().empty());
}

TEST_F(KeptFoldersTest, ARecordOfALivingWindowIsNotOffered)
{
    TWindowRecord record;
    record.Book = book;
    record.WorkFolder = workFolder;
    // Stays in scope during the search, so its lock is still held, unlike the one in LeaveRecord.
    TWindowRecordFile living;
    ASSERT_TRUE(living.Write(record));
    EXPECT_TRUE(FindKeptFolders().empty());
    living.Remove();
    EXPECT_EQ(ReadTree(Platform::StateFolder()), (std::map<std::string, std::string>{}));
}

// A folder outside Documents, or named after another book: the record is
// dropped, the folder left alone.
TEST_F(KeptFoldersTest, AFolderThatDoesNotQualifyIsLeftAloneAndItsRecordDropped)
{
    const std::string documents = Platform::DocumentsFolder();
    ASSERT_TRUE(Platform::MakeFolder(home / "elsewhere"));
    ASSERT_TRUE(Platform::MakeFolder(documents + "other.epub"));
    // The places end in a slash because LeaveRecord cuts the last character before it asks for the
    // folder's identity.
    ExpectDroppedAndLeftAlone({home / "elsewhere/", documents + "other.epub/"});
}

TEST_F(KeptFoldersTest, ADamagedOrOversizedRecordIsIgnored)
{
    const std::string state = Platform::StateFolder();
    ForceFolders(state);
    WriteFile(state + "window-1.record", "quorl_epub window record 1\nbook /x\n");
    // The padding alone is as long as the limit, so the file exceeds it however long the record
    // is.
    WriteFile(state + "window-2.record", RecordText(SomeRecord()) + std::string(kMostRecordBytes, ' '));
    EXPECT_TRUE(FindKeptFolders().empty());
    // A damaged record stays on disk, while the record of a folder that does not qualify is
    // dropped.
    EXPECT_TRUE(Platform::StatEntry(state + "window-1.record").found);
}

}  // namespace
