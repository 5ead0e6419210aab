// Opening, reading, writing, flushing and renaming files; the fault seam.
#include "platform/posix/internal.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

#include <fcntl.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace Platform;
using TestSupport::ReadFile;
using TestSupport::TTempDir;
using TestSupport::WriteFile;

namespace {

TEST(Errors, TextsAreFixed)
{
    const auto message = [](void (*raise)()) {
        try {
            raise();
        } catch (const EPlatformError& e) {
            return std::string(e.what());
        }
        return std::string("nothing raised");
    };
    EXPECT_EQ(message([] { RaiseCreateError("/a b/c"); }), "Cannot create file /a b/c");
    EXPECT_EQ(message([] { RaiseOpenError("/x"); }), "Cannot open file /x");
    EXPECT_EQ(message([] { RaiseWriteError("/x", TError{ENOSPC}); }), "Cannot write file /x: No space left on device");
    EXPECT_EQ(message([] { RaiseFolderCreateError("/d", ErrorOf(TErrorKind::NotAFolder)); }),
              "Cannot create folder \"/d\": Not a directory");
    EXPECT_EQ(message([] { RaiseIniWriteError("/s.ini"); }), "Unable to write to /s.ini");
    EXPECT_EQ(message([] { throw EOutOfMemory(); }), "Out of memory");
    EXPECT_EQ(ErrorText(TError{ENOENT}), "No such file or directory");
}

TEST(Files, OpenOnlyRegularFilesWithoutBlocking)
{
    TTempDir dir;
    WriteFile(dir / "book.epub", "PK");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((dir / "folder").c_str(), 0700), 0);
    ASSERT_EQ(symlink((dir / "book.epub").c_str(), (dir / "link").c_str()), 0);

    struct Case { const char* name; bool opens; };
    for (const Case& c : {Case{"book.epub", true}, Case{"link", true}, Case{"fifo", false},
                          Case{"folder", false}, Case{"missing", false}}) {
        SCOPED_TRACE(c.name);
        for (TFile (*open)(const std::string&) : {&OpenBook, &OpenForReading}) {
            TFile file = open(dir / c.name);
            EXPECT_EQ(file.IsOpen(), c.opens);
        }
    }
}

TEST(Files, BookIsReadWriteAndBlocking)
{
    TTempDir dir;
    WriteFile(dir / "book.epub", "abcdef");
    TFile book = OpenBook(dir / "book.epub");
    ASSERT_TRUE(book.IsOpen());
    EXPECT_EQ(fcntl(Platform::Posix::Fd(book), F_GETFL) & (O_ACCMODE | O_NONBLOCK), O_RDWR);
    EXPECT_NE(fcntl(Platform::Posix::Fd(book), F_GETFD) & FD_CLOEXEC, 0);
    char buffer[16];
    EXPECT_EQ(ReadSome(book, buffer, sizeof buffer), 6);
    EXPECT_EQ(ReadSome(book, buffer, sizeof buffer), 0);

    TFile source = OpenForReading(dir / "book.epub");
    EXPECT_EQ(fcntl(Platform::Posix::Fd(source), F_GETFL) & (O_ACCMODE | O_NONBLOCK), O_RDONLY);
}

TEST(Files, StampsOfPathAndOpenFile)
{
    TTempDir dir;
    WriteFile(dir / "f", "12345");
    const timespec times[2] = {{1000, 0}, {1234567890, 250000000}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / "f").c_str(), times, 0), 0);

    const TFileStamp byPath = StatPath(dir / "f");
    EXPECT_TRUE(byPath.found);
    EXPECT_TRUE(byPath.isRegular);
    EXPECT_FALSE(byPath.isFolder);
    EXPECT_EQ(byPath.size, 5);
    EXPECT_EQ(byPath.mtimeSeconds, 1234567890);
    EXPECT_EQ(byPath.mtimeNanoseconds, 250000000);
    EXPECT_TRUE(S_ISREG(byPath.systemAttributes));

    TFile file = OpenForReading(dir / "f");
    const TFileStamp byFile = StatOpenFile(file);
    EXPECT_EQ(byFile.size, 5);
    EXPECT_EQ(byFile.mtimeNanoseconds, 250000000);

    EXPECT_TRUE(StatPath(dir.Path()).isFolder);
    EXPECT_FALSE(StatPath(dir / "missing").found);
}

// StatEntry describes a link as itself; StatPath what it points to.
TEST(Files, StampOfAnEntryNeverFollowsALink)
{
    TTempDir dir;
    WriteFile(dir / "f", "12345");
    ASSERT_EQ(symlink((dir / "f").c_str(), (dir / "link").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (dir / "dangling").c_str()), 0);

    const TFileStamp file = StatEntry(dir / "f");
    EXPECT_TRUE(file.found && file.isRegular);
    EXPECT_EQ(file.size, 5);
    for (const char* name : {"link", "dangling"}) {
        const TFileStamp link = StatEntry(dir / name);
        EXPECT_TRUE(link.found) << name;
        EXPECT_FALSE(link.isRegular || link.isFolder) << name;
        EXPECT_TRUE(S_ISLNK(link.systemAttributes)) << name;
    }
    EXPECT_TRUE(StatPath(dir / "link").isRegular);
    EXPECT_TRUE(StatEntry(dir.Path()).isFolder);
    EXPECT_FALSE(StatEntry(dir / "missing").found);
}

TEST(Files, CreateOutputTruncatesAndRaises)
{
    TTempDir dir;
    WriteFile(dir / "out", "old content");
    {
        TFile out = CreateOutputFile(dir / "out");
        ASSERT_TRUE(WriteAll(out, "new", 3));
        EXPECT_TRUE(out.Close());
        EXPECT_FALSE(out.IsOpen());
    }
    EXPECT_EQ(ReadFile(dir / "out"), "new");

    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    for (const std::string& bad : {dir / "no/such/folder", dir / "fifo"}) {
        try {
            CreateOutputFile(bad);
            ADD_FAILURE() << "no error for " << bad;
        } catch (const EPlatformError& e) {
            EXPECT_EQ(std::string(e.what()), "Cannot create file " + bad);
        }
    }
}

TEST(Files, CreateOutputBlocksLikeAnyFileWhetherTheNameWasFreeOrNot)
{
    TTempDir dir;
    WriteFile(dir / "taken", "old");
    ASSERT_EQ(symlink((dir / "target").c_str(), (dir / "dangling").c_str()), 0);
    for (const char* name : {"new", "taken", "dangling"}) {
        TFile out = CreateOutputFile(dir / name);
        const int flags = fcntl(Platform::Posix::Fd(out), F_GETFL);
        ASSERT_NE(flags, -1) << name;
        EXPECT_EQ(flags & O_NONBLOCK, 0) << name;
        ASSERT_TRUE(WriteAll(out, "new", 3)) << name;
    }
    for (const char* name : {"new", "taken", "target"})
        EXPECT_EQ(ReadFile(dir / name), "new") << name;
    for (const char* made : {"new", "target"})
        EXPECT_EQ(StatPath(dir / made).systemAttributes & 0777, Posix::NewFileMode()) << made;
}

TEST(Files, CreateExclusiveNeverTakesANameOrFollowsALink)
{
    TTempDir dir;
    TFile first = CreateExclusive(dir / "t");
    ASSERT_TRUE(first.IsOpen());
    struct stat st;
    ASSERT_EQ(fstat(Platform::Posix::Fd(first), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(CreateExclusive(dir / "t").IsOpen());
    EXPECT_EQ(errno, EEXIST);
    EXPECT_TRUE(IsNameTaken(LastError()));

    ASSERT_EQ(symlink((dir / "target").c_str(), (dir / "dangling").c_str()), 0);
    EXPECT_FALSE(CreateExclusive(dir / "dangling").IsOpen());
    EXPECT_FALSE(StatEntry(dir / "target").found);
}

TEST(Files, WriteAtPatchesInPlace)
{
    TTempDir dir;
    TFile out = CreateOutputFile(dir / "out");
    ASSERT_TRUE(WriteAll(out, "0123456789", 10));
    ASSERT_TRUE(WriteAllAt(out, "ab", 2, 4));
    ASSERT_TRUE(WriteAll(out, "!", 1));  // the write position stayed at the end
    out.Close();
    EXPECT_EQ(ReadFile(dir / "out"), "0123ab6789!");
}

TEST(Files, MovingATFileHandsOverTheDescriptor)
{
    TTempDir dir;
    TFile a = CreateOutputFile(dir / "a");
    const int fd = Platform::Posix::Fd(a);
    TFile b = std::move(a);
    EXPECT_FALSE(a.IsOpen());
    EXPECT_EQ(Platform::Posix::Fd(b), fd);
    TFile c;
    c = std::move(b);
    EXPECT_EQ(Platform::Posix::Fd(c), fd);
    const int released = TFileAccess::Release(c);
    EXPECT_FALSE(c.IsOpen());
    EXPECT_EQ(close(released), 0);
}

TEST(Files, RenameReplacesAndFlushesWork)
{
    TTempDir dir;
    WriteFile(dir / "new", "N");
    WriteFile(dir / "old", "O");
    TFile file = OpenForReading(dir / "new");
    EXPECT_TRUE(FlushFile(file));
    EXPECT_TRUE(RenameReplacing(dir / "new", dir / "old"));
    EXPECT_TRUE(FlushFolderOf(dir / "old"));
    EXPECT_EQ(ReadFile(dir / "old"), "N");
    EXPECT_FALSE(StatEntry(dir / "new").found);
    EXPECT_FALSE(RenameReplacing(dir / "new", dir / "old"));
    EXPECT_FALSE(FlushFolderOf(dir / "missing/x"));
}

TEST(Files, SetModeChangesPermissionBits)
{
    TTempDir dir;
    TFile file = CreateExclusive(dir / "f");
    ASSERT_TRUE(Posix::SetMode(file, 0100644));
    EXPECT_EQ(StatOpenFile(file).systemAttributes & 07777, 0644u);
}

// A replacement takes the old file's owner, group and others bits (no more:
// not its set-id bits), or a new file's when there is none; a file to wipe
// becomes the user's alone.
TEST(Files, PermissionsAreCopiedOrMadeOwnerOnly)
{
    TTempDir dir;
    struct TCase {
        const char* name;
        mode_t oldMode;  // 0: no old file
        std::uint32_t expected;
    };
    const TCase cases[] = {
        {"read-only", 0444, 0444},
        {"shared", 0664, 0664},
        {"set-id bits", 04750, 0750},
        {"no old file", 0, Posix::NewFileMode()},
    };
    for (const TCase& c : cases) {
        const std::string old = dir / c.name;
        if (c.oldMode != 0) {
            WriteFile(old, "old");
            ASSERT_EQ(chmod(old.c_str(), c.oldMode), 0) << c.name;
        }
        TFile file = CreateExclusive(old + ".new");
        ASSERT_TRUE(CopyPermissions(file, old)) << c.name;
        EXPECT_EQ(StatOpenFile(file).systemAttributes & 07777, c.expected) << c.name;
        ASSERT_TRUE(MakeOwnerOnly(file)) << c.name;
        EXPECT_EQ(StatOpenFile(file).systemAttributes & 07777, 0600u) << c.name;
    }
}

// ---------------------------------------------------------------- fault seam

struct THookLog {
    std::vector<TFaultPoint> points;
    int fail = 0;                 // errno to answer with, 0 to let pass
    std::size_t keep = 0;         // bytes a failing write still writes
};
THookLog hookLog;

TError RecordingHook(TFaultPoint point, std::size_t& count)
{
    hookLog.points.push_back(point);
    if (hookLog.fail != 0 && point == TFaultPoint::Write)
        count = hookLog.keep;
    return TError{hookLog.fail};
}

class FaultSeam : public ::testing::Test {
protected:
    void SetUp() override { hookLog = THookLog(); SetFaultHook(&RecordingHook); }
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
    EXPECT_TRUE(RenameReplacing(dir / "a", dir / "b"));
    EXPECT_EQ(hookLog.points, (std::vector<TFaultPoint>{TFaultPoint::Write, TFaultPoint::Write, TFaultPoint::Flush,
                                                        TFaultPoint::Flush, TFaultPoint::Rename}));
    EXPECT_EQ(ReadFile(dir / "b"), "zy");
}

TEST_F(FaultSeam, FailuresCarryTheirErrnoAndCutWritesShort)
{
    WriteFile(dir / "a", "");
    TFile out = CreateOutputFile(dir / "a");
    hookLog.fail = ENOSPC;
    hookLog.keep = 3;
    errno = 0;
    EXPECT_FALSE(WriteAll(out, "abcdef", 6));
    EXPECT_EQ(errno, ENOSPC);
    EXPECT_EQ(ReadFile(dir / "a"), "abc");

    hookLog.fail = EIO;
    EXPECT_FALSE(FlushFile(out));
    EXPECT_EQ(errno, EIO);
    EXPECT_FALSE(FlushFolderOf(dir / "a"));
    EXPECT_FALSE(RenameReplacing(dir / "a", dir / "b"));
    EXPECT_EQ(errno, EIO);
    EXPECT_TRUE(StatEntry(dir / "a").found);
    EXPECT_FALSE(StatEntry(dir / "b").found);
}

}  // namespace
