// Opening and creating files on Linux: FIFOs, links, descriptor flags,
// modes and the errno values behind the texts.
#include "platform/posix/internal.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Platform;
using TestSupport::ReadFile;
using TestSupport::TTempDir;
using TestSupport::WriteFile;

namespace {

// These tests look beneath the platform calls with fcntl, fstat and errno, at descriptor flags,
// permission bits and error codes that the portable interface does not show. Each one builds its
// own files, links or FIFOs in a temporary folder, then opens or creates through the platform
// functions and compares what the kernel reports.
TEST(PosixErrors, TextsAreTheSystemsOwn)
{
    EXPECT_EQ(ErrorText(TError{ENOSPC}), "No space left on device");
    EXPECT_EQ(ErrorText(ErrorOf(TErrorKind::NotAFolder)), "Not a directory");
    EXPECT_EQ(ErrorText(TError{ENOENT}), "No such file or directory");
}

TEST(PosixFiles, OpenOnlyRegularFilesWithoutBlocking)
{
    TTempDir dir;
    WriteFile(dir / "book.epub", "PK");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    ASSERT_EQ(symlink((dir / "book.epub").c_str(), (dir / "link").c_str()), 0);

    struct Case {
        const char* name;
        bool opens;
    };
    // Nothing holds the other end of the FIFO, so an opener that waited for a writer would hang
    // the test instead of failing it.
    for (const Case& c : {Case{"link", true}, Case{"fifo", false}}) {
        SCOPED_TRACE(c.name);
        for (TFile (*open)(const std::string&) : {&OpenBook, &OpenForReading}) {
            TFile file = open(dir / c.name);
            EXPECT_EQ(file.IsOpen(), c.opens);
        }
    }
}

TEST(PosixFiles, BookIsReadWriteAndBlocking)
{
    TTempDir dir;
    WriteFile(dir / "book.epub", "abcdef");
    TFile book = OpenBook(dir / "book.epub");
    ASSERT_TRUE(book.IsOpen());
    // One comparison covers both flags: the masked value equals O_RDWR only if O_NONBLOCK is off.
    EXPECT_EQ(fcntl(Platform::Posix::Fd(book), F_GETFL) & (O_ACCMODE | O_NONBLOCK), O_RDWR);
    // Close-on-exec keeps the book's descriptor from passing to programs started while it is open.
    EXPECT_NE(fcntl(Platform::Posix::Fd(book), F_GETFD) & FD_CLOEXEC, 0);

    TFile source = OpenForReading(dir / "book.epub");
    EXPECT_EQ(fcntl(Platform::Posix::Fd(source), F_GETFL) & (O_ACCMODE | O_NONBLOCK), O_RDONLY);
}

TEST(PosixFiles, StampsCarryTheModeAndTheFullTime)
{
    TTempDir dir;
    WriteFile(dir / "f", "12345");
    // The first entry is the access time, the second the modification time, which is the one
    // checked. Its final 1 nanosecond would be lost if the stamp were kept in microseconds.
    const timespec times[2] = {{1000, 0}, {1234567890, 250000001}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / "f").c_str(), times, 0), 0);
    const TFileStamp byPath = StatPath(dir / "f");
    EXPECT_EQ(byPath.mtimeSeconds, 1234567890);
    EXPECT_EQ(byPath.mtimeNanoseconds, 250000001);
    EXPECT_TRUE(S_ISREG(byPath.systemAttributes));
}

// StatEntry describes a link as itself; StatPath what it points to.
TEST(PosixFiles, StampOfAnEntryNeverFollowsALink)
{
    TTempDir dir;
    WriteFile(dir / "f", "12345");
    ASSERT_EQ(symlink((dir / "f").c_str(), (dir / "link").c_str()), 0);
    // The target does not exist, so a lookup that followed the link would find nothing.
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
}

TEST(PosixFiles, CreateOutputRaisesForAFifo)
{
    TTempDir dir;
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    try {
        CreateOutputFile(dir / "fifo");
        ADD_FAILURE() << "no error for a FIFO";
    } catch (const EPlatformError& e) {
        // "/" binds tighter than "+", so the path is joined first and then added to the text.
        EXPECT_EQ(std::string(e.what()), "Cannot create file " + dir / "fifo");
    }
}

TEST(PosixFiles, CreateOutputBlocksLikeAnyFileWhetherTheNameWasFreeOrNot)
{
    TTempDir dir;
    WriteFile(dir / "taken", "old");
    // Creating through this link has to make "target", which is why the checks below look for that
    // name.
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
    // Just the files made by the call are checked; "taken" had its mode before.
    for (const char* made : {"new", "target"})
        EXPECT_EQ(StatPath(dir / made).systemAttributes & 0777, Posix::NewFileMode()) << made;
}

TEST(PosixFiles, CreateExclusiveIsOwnerOnlyAndNeverFollowsALink)
{
    TTempDir dir;
    TFile first = CreateExclusive(dir / "t");
    ASSERT_TRUE(first.IsOpen());
    struct stat st;
    ASSERT_EQ(fstat(Platform::Posix::Fd(first), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_FALSE(CreateExclusive(dir / "t").IsOpen());
    // errno is read after the temporary TFile is gone, so its destructor must leave the value
    // alone.
    EXPECT_EQ(errno, EEXIST);

    ASSERT_EQ(symlink((dir / "target").c_str(), (dir / "dangling").c_str()), 0);
    // Even a dangling link counts as a taken name here. Had it been followed, "target" would now
    // exist.
    EXPECT_FALSE(CreateExclusive(dir / "dangling").IsOpen());
    EXPECT_FALSE(StatEntry(dir / "target").found);
}

TEST(PosixFiles, MovingATFileHandsOverTheDescriptor)
{
    TTempDir dir;
    TFile a = CreateOutputFile(dir / "a");
    // The number is kept to show that the moves pass on the same descriptor and not a duplicate.
    const int fd = Platform::Posix::Fd(a);
    TFile b = std::move(a);
    EXPECT_FALSE(a.IsOpen());
    EXPECT_EQ(Platform::Posix::Fd(b), fd);
    TFile c;
    c = std::move(b);
    EXPECT_EQ(Platform::Posix::Fd(c), fd);
    const int released = TFileAccess::Release(c);
    EXPECT_FALSE(c.IsOpen());
    // Release gives the descriptor up without closing it, so closing falls to the caller; a result
    // of 0 shows that it was still open.
    EXPECT_EQ(close(released), 0);
}

TEST(PosixFiles, FlushingTheFolderOfAMissingPathFails)
{
    TTempDir dir;
    EXPECT_FALSE(FlushFolderOf(dir / "missing/x"));
}

TEST(PosixFiles, SetModeChangesPermissionBits)
{
    TTempDir dir;
    TFile file = CreateExclusive(dir / "f");
    // The mode has the shape of st_mode, with the regular-file type bits above 0644; just the
    // permission bits are to be applied.
    ASSERT_TRUE(Posix::SetMode(file, 0100644));
    EXPECT_EQ(StatOpenFile(file).systemAttributes & 07777, 0644u);
}

// A replacement takes the old file's owner, group and others bits (no more:
// not its set-id bits), or a new file's when there is none; a file to wipe
// becomes the user's alone.
TEST(PosixFiles, PermissionsAreCopiedOrMadeOwnerOnly)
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
            // The mode is set after the content is written, because 0444 would refuse the writing
            // to an ordinary user.
            ASSERT_EQ(chmod(old.c_str(), c.oldMode), 0) << c.name;
        }
        TFile file = CreateExclusive(old + ".new");
        // The new file starts as 0600, so a result such as 0444 or 0664 can only come from the
        // copying.
        ASSERT_TRUE(CopyPermissions(file, old)) << c.name;
        EXPECT_EQ(StatOpenFile(file).systemAttributes & 07777, c.expected) << c.name;
        ASSERT_TRUE(MakeOwnerOnly(file)) << c.name;
        EXPECT_EQ(StatOpenFile(file).systemAttributes & 07777, 0600u) << c.name;
    }
}

}  // namespace
