// Opening, reading, writing, flushing and renaming files; the fault seam.
#include "platform/platform.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

using namespace Platform;
using TestSupport::ReadFile;
using TestSupport::TTempDir;
using TestSupport::WriteFile;

namespace {

TEST(Errors, TextsAreFixed)
{
    // Takes a plain function pointer, so only lambdas without captures can be passed; that is why
    // those below build their errors anew instead of using the locals full and notAFolder. A call
    // that returns normally yields "nothing raised" and so fails the comparison, and an exception
    // of another type escapes the handler and fails the test.
    const auto message = [](void (*raise)()) {
        try {
            raise();
        } catch (const EPlatformError& e) {
            return std::string(e.what());
        }
        return std::string("nothing raised");
    };
    const TError full = ErrorOf(TErrorKind::FileTooLarge);
    const TError notAFolder = ErrorOf(TErrorKind::NotAFolder);
    EXPECT_EQ(message([] { RaiseCreateError("/a b/c"); }), "Cannot create file " + PathForOutside("/a b/c"));
    EXPECT_EQ(message([] { RaiseOpenError("/x"); }), "Cannot open file " + PathForOutside("/x"));
    // The reason comes from ErrorText rather than being spelled out, so the check holds whatever
    // words the system uses. What is pinned is the fixed wording and the order: path, colon,
    // reason.
    EXPECT_EQ(message([] { RaiseWriteError("/x", ErrorOf(TErrorKind::FileTooLarge)); }),
              "Cannot write file " + PathForOutside("/x") + ": " + ErrorText(full));
    EXPECT_EQ(message([] { RaiseFolderCreateError("/d", ErrorOf(TErrorKind::NotAFolder)); }),
              "Cannot create folder " + QuotedPath("/d") + ": " + ErrorText(notAFolder));
    EXPECT_EQ(message([] { RaiseIniWriteError("/s.ini"); }), "Unable to write to " + PathForOutside("/s.ini"));
    // Goes through the same handler, so EOutOfMemory has to stay derived from EPlatformError for
    // this to be caught.
    EXPECT_EQ(message([] { throw EOutOfMemory(); }), "Out of memory");
}

// Each kind is an error of its own, with a text of its own, and none is a
// taken name or a file held by another program.
TEST(Errors, KindsAreDistinctErrors)
{
    const TErrorKind kinds[] = {TErrorKind::FileTooLarge, TErrorKind::InvalidName, TErrorKind::NameTooLong,
                                TErrorKind::OutOfMemory, TErrorKind::NotAFolder};
    for (TErrorKind a : kinds) {
        const TError error = ErrorOf(a);
        // Code 0 means no error, as it does for the fault hook below; a kind that mapped to 0
        // would read as success.
        EXPECT_NE(error.code, 0);
        EXPECT_FALSE(ErrorText(error).empty());
        EXPECT_FALSE(IsNameTaken(error) || IsInUseError(error));
        // The a == b half lets a kind meet itself; the other 20 ordered pairs of the five kinds
        // must differ in code.
        for (TErrorKind b : kinds)
            EXPECT_TRUE(a == b || error.code != ErrorOf(b).code);
        // An error put back must be read again unchanged, so that cleanup between a failure and
        // its report need not lose the reason.
        RestoreLastError(error);
        EXPECT_EQ(LastError().code, error.code);
    }
}

TEST(Files, OpenOnlyRegularFiles)
{
    TTempDir dir;
    WriteFile(dir / "book.epub", "PK");
    ASSERT_TRUE(MakeFolder(dir / "folder"));

    struct Case {
        const char* name;
        bool opens;
    };
    for (const Case& c : {Case{"book.epub", true}, Case{"folder", false}, Case{"missing", false}}) {
        SCOPED_TRACE(c.name);
        // OpenForReading has a second form that also fills a stamp; the pointer type declared here
        // picks the one that takes just a path. Both functions must refuse the folder although its
        // path exists, and a refusal shows as a TFile that is not open, not as an exception.
        for (TFile (*open)(const std::string&) : {&OpenBook, &OpenForReading}) {
            TFile file = open(dir / c.name);
            EXPECT_EQ(file.IsOpen(), c.opens);
        }
    }
}

TEST(Files, BookAndSourceReadToTheirEnd)
{
    TTempDir dir;
    WriteFile(dir / "book.epub", "abcdef");
    TFile book = OpenBook(dir / "book.epub");
    ASSERT_TRUE(book.IsOpen());
    char buffer[16];
    // The buffer is larger than the file, so the count tells how much is valid: 6 of 16 bytes
    // here. The next read gives 0, which marks the end.
    EXPECT_EQ(ReadSome(book, buffer, sizeof buffer), 6);
    EXPECT_EQ(std::string(buffer, 6), "abcdef");
    EXPECT_EQ(ReadSome(book, buffer, sizeof buffer), 0);

    TFileStamp stamp;
    // The open itself fills the stamp, so no second lookup by path is needed. This file has its
    // own read position: asking for 2 bytes gives "ab", although book is already at its end.
    TFile source = OpenForReading(dir / "book.epub", stamp);
    ASSERT_TRUE(source.IsOpen());
    EXPECT_TRUE(stamp.found && stamp.isRegular);
    EXPECT_EQ(stamp.size, 6);
    EXPECT_EQ(ReadSome(source, buffer, 2), 2);
    EXPECT_EQ(std::string(buffer, 2), "ab");
}

TEST(Files, StampsOfPathAndOpenFile)
{
    TTempDir dir;
    WriteFile(dir / "f", "12345");
    {
        // The block closes the file before its time is looked up by path.
        TFile file = OpenBook(dir / "f");
        TLocalTime time;
        time.year = 2009, time.month = 2, time.day = 13, time.hour = 23, time.minute = 31, time.second = 30;
        time.millisecond = 250;
        ASSERT_TRUE(SetModificationTime(file, time));
    }

    const TFileStamp byPath = StatPath(dir / "f");
    EXPECT_TRUE(byPath.found);
    EXPECT_TRUE(byPath.isRegular);
    EXPECT_FALSE(byPath.isFolder);
    EXPECT_EQ(byPath.size, 5);
    EXPECT_EQ(byPath.mtimeNanoseconds, 250000000);
    // The time was set as local time, so it is compared after conversion back; the raw seconds
    // depend on the time zone of the machine. The fraction does not: 250 milliseconds must come
    // back as 250000000 nanoseconds.
    const TLocalTime local = ToLocalTime(byPath.mtimeSeconds, byPath.mtimeNanoseconds);
    EXPECT_EQ(local.year, 2009);
    EXPECT_EQ(local.hour, 23);
    EXPECT_EQ(local.second, 30);
    EXPECT_EQ(local.millisecond, 250);

    TFile file = OpenForReading(dir / "f");
    const TFileStamp byFile = StatOpenFile(file);
    EXPECT_EQ(byFile.size, 5);
    EXPECT_EQ(byFile.mtimeSeconds, byPath.mtimeSeconds);
    EXPECT_EQ(byFile.mtimeNanoseconds, 250000000);

    // Both lookups must agree on a file, a folder and a missing name, and the missing one is
    // answered with found being false.
    for (TFileStamp (*stat)(const std::string&) : {&StatPath, &StatEntry}) {
        EXPECT_TRUE(stat(dir / "f").isRegular);
        EXPECT_TRUE(stat(dir.Path()).isFolder);
        EXPECT_FALSE(stat(dir.Path()).isRegular);
        EXPECT_FALSE(stat(dir / "missing").found);
    }
}

TEST(Files, CreateOutputTruncatesAndRaises)
{
    TTempDir dir;
    WriteFile(dir / "out", "old content");
    {
        // The old content is longer than the new on purpose: without truncation, writing "new"
        // over "old content" would leave "new content".
        TFile out = CreateOutputFile(dir / "out");
        ASSERT_TRUE(WriteAll(out, "new", 3));
        EXPECT_TRUE(out.Close());
        EXPECT_FALSE(out.IsOpen());
    }
    EXPECT_EQ(ReadFile(dir / "out"), "new");

    // The parent folders do not exist, so creation must fail. Unlike CreateExclusive, which
    // returns a TFile that is not open, this function raises.
    const std::string bad = dir / "no/such/folder";
    try {
        CreateOutputFile(bad);
        ADD_FAILURE() << "no error for " << bad;
    } catch (const EPlatformError& e) {
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + PathForOutside(bad));
    }
}

TEST(Files, CreateExclusiveNeverTakesAName)
{
    TTempDir dir;
    TFile first = CreateExclusive(dir / "t");
    ASSERT_TRUE(first.IsOpen());
    // LastError is read straight after each failed call, before another call can replace it. A
    // folder holds a name just as a file does.
    EXPECT_FALSE(CreateExclusive(dir / "t").IsOpen());
    EXPECT_TRUE(IsNameTaken(LastError()));
    ASSERT_TRUE(MakeFolder(dir / "folder"));
    EXPECT_FALSE(CreateExclusive(dir / "folder").IsOpen());
    EXPECT_TRUE(IsNameTaken(LastError()));
    // A missing parent is not a taken name. A caller that tried further names for as long as they
    // were taken would otherwise never stop.
    EXPECT_FALSE(CreateExclusive(dir / "missing/t").IsOpen());
    EXPECT_FALSE(IsNameTaken(LastError()));
}

TEST(Files, WriteAtPatchesInPlace)
{
    TTempDir dir;
    TFile out = CreateOutputFile(dir / "out");
    ASSERT_TRUE(WriteAll(out, "0123456789", 10));
    // Two bytes go to offset 4, so "45" becomes "ab"; the "!" that follows lands at offset 10.
    ASSERT_TRUE(WriteAllAt(out, "ab", 2, 4));
    ASSERT_TRUE(WriteAll(out, "!", 1));  // the write position stayed at the end
    out.Close();
    EXPECT_EQ(ReadFile(dir / "out"), "0123ab6789!");
}

TEST(Files, MovingATFileHandsItOver)
{
    TTempDir dir;
    TFile a = CreateOutputFile(dir / "a");
    TFile b = std::move(a);
    // The moved-from object is read on purpose here: it must report itself closed, so that just
    // one TFile closes the handle.
    EXPECT_FALSE(a.IsOpen());
    ASSERT_TRUE(b.IsOpen());
    ASSERT_TRUE(WriteAll(b, "b", 1));
    TFile c = CreateOutputFile(dir / "c");
    // From here c writes to the file named "a", after the "b" already there, which gives "bc". The
    // file named "c" was closed without a write and stays empty.
    c = std::move(b);  // closes the file that c held
    EXPECT_FALSE(b.IsOpen());
    ASSERT_TRUE(WriteAll(c, "c", 1));
    EXPECT_TRUE(c.Close());
    EXPECT_TRUE(a.Close());  // nothing to close
    EXPECT_EQ(ReadFile(dir / "a"), "bc");
    EXPECT_EQ(ReadFile(dir / "c"), "");
}

// The renamed file is still open, as the save holds its temporary file.
TEST(Files, RenameReplacesAndFlushesWork)
{
    TTempDir dir;
    WriteFile(dir / "old", "O");
    TFile file = CreateExclusive(dir / "new");
    ASSERT_TRUE(WriteAll(file, "N", 1));
    // The order makes the replacement last: the content is flushed before the name points to it,
    // and the folder is flushed after the rename so that the new name is kept too.
    EXPECT_TRUE(FlushFile(file));
    EXPECT_TRUE(RenameReplacing(dir / "new", dir / "old"));
    EXPECT_TRUE(FlushFolderOf(dir / "old"));
    EXPECT_EQ(ReadFile(dir / "old"), "N");
    EXPECT_FALSE(StatEntry(dir / "new").found);
    // The first rename used up the name "new", so a second one has no source and must fail.
    EXPECT_FALSE(RenameReplacing(dir / "new", dir / "old"));
}

// ---------------------------------------------------------------- fault seam

struct THookLog {
    // In the order of the calls; a step that is made to fail is recorded as well.
    std::vector<TFaultPoint> points;
    int fail = 0;          // the error to answer with, 0 to let pass
    std::size_t keep = 0;  // bytes a failing write still writes
};
// The hook is a plain function with no state of its own, so its log lives outside it; SetUp starts
// each test with a fresh one.
THookLog hookLog;

TError RecordingHook(TFaultPoint point, std::size_t& count)
{
    hookLog.points.push_back(point);
    // The count is changed for writes alone, where it says how many bytes still reach the file.
    if (hookLog.fail != 0 && point == TFaultPoint::Write)
        count = hookLog.keep;
    return TError{hookLog.fail};
}

class FaultSeam : public ::testing::Test {
protected:
    void SetUp() override
    {
        hookLog = THookLog();
        SetFaultHook(&RecordingHook);
    }
    // The hook outlives a test unless it is removed, and would then answer for the tests that
    // follow. The folder is deleted after this, so its removal does not meet the hook.
    void TearDown() override { SetFaultHook(nullptr); }
    TTempDir dir;
};

TEST_F(FaultSeam, EveryWriteFlushAndRenameAsks)
{
    TFile out = CreateOutputFile(dir / "a");
    EXPECT_TRUE(WriteAll(out, "xy", 2));
    EXPECT_TRUE(WriteAllAt(out, "z", 1, 0));
    EXPECT_TRUE(FlushFile(out));
    EXPECT_TRUE(FlushFolderOf(dir / "a"));
    out.Close();
    EXPECT_TRUE(RenameReplacing(dir / "a", dir / "b"));
    // Creating and closing the file leave no entry. The write at an offset counts like any other
    // write, and the flush of a folder like that of a file.
    EXPECT_EQ(hookLog.points, (std::vector<TFaultPoint>{TFaultPoint::Write, TFaultPoint::Write, TFaultPoint::Flush,
                                                        TFaultPoint::Flush, TFaultPoint::Rename}));
    EXPECT_EQ(ReadFile(dir / "b"), "zy");
}

TEST_F(FaultSeam, FailuresCarryTheirErrorAndCutWritesShort)
{
    WriteFile(dir / "a", "");
    TFile out = CreateOutputFile(dir / "a");
    const TError full = ErrorOf(TErrorKind::FileTooLarge);
    hookLog.fail = full.code;
    hookLog.keep = 3;
    // Overwrites the last error, so that the code seen below must come from the failed write.
    RestoreLastError(TError{});
    // Of the 6 bytes, keep lets 3 through, so the file ends as "abc" and the call still reports
    // failure.
    EXPECT_FALSE(WriteAll(out, "abcdef", 6));
    EXPECT_EQ(LastError().code, full.code);
    out.Close();
    EXPECT_EQ(ReadFile(dir / "a"), "abc");

    const TError other = ErrorOf(TErrorKind::InvalidName);
    hookLog.fail = other.code;
    out = OpenForReading(dir / "a");
    EXPECT_FALSE(FlushFile(out));
    EXPECT_EQ(LastError().code, other.code);
    EXPECT_FALSE(FlushFolderOf(dir / "a"));
    EXPECT_FALSE(RenameReplacing(dir / "a", dir / "b"));
    EXPECT_EQ(LastError().code, other.code);
    // A refused rename must leave both names as they were.
    EXPECT_TRUE(StatEntry(dir / "a").found);
    EXPECT_FALSE(StatEntry(dir / "b").found);
}

}  // namespace
