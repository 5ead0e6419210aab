// Wiping on Linux: the zeros seen through a handle that outlives the name,
// links never followed, FIFOs, modes, owners and descriptor limits.
#include "platform/posix/internal.h"
#include "support/holder.h"
#include "support/tempdir.h"
#include "platform/nested_tree.h"

#include <gtest/gtest.h>

#include <functional>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Platform;
using TestSupport::ReadFile;
using TestSupport::THolder;
using TestSupport::TTempDir;
using TestSupport::WriteFile;

namespace {

// A handle on a file's content that survives its deletion and, being an
// O_PATH descriptor, does not count as an open file: it never stops a wipe.
class TWitness {
public:
    // O_PATH refers to the file without opening its content, so it needs no read permission on the
    // file and works for one of mode 0000 too.
    explicit TWitness(const std::string& path) : Fd(open(path.c_str(), O_PATH | O_CLOEXEC)) { EXPECT_GE(Fd, 0); }
    ~TWitness() { close(Fd); }
    // Opening the /proc entry reaches the file the descriptor refers to, even after its last name
    // is gone, so the bytes left by a wipe can still be read.
    std::string Content() const { return ReadFile("/proc/self/fd/" + std::to_string(Fd)); }

private:
    // Opened by the constructor and closed by the destructor; while it lives, the deleted file's
    // content stays reachable.
    int Fd;
};

std::string Zeros(std::size_t n)
{
    return std::string(n, '\0');
}

TEST(WipeFile, OverwritesTheWholeLengthWithZerosThenDeletes)
{
    TTempDir dir;
    // Not a multiple of 4096: 24 blocks make 98304 bytes and 1696 are left over, so a wipe in
    // whole blocks that forgot the tail would show.
    WriteFile(dir / "secret", std::string(100000, 'x'));
    // Has to be taken before the wipe, while the name still exists.
    const TWitness witness(dir / "secret");
    WipeFileAt(dir / "secret", TReadOnlyFiles::Stay);
    EXPECT_FALSE(StatEntry(dir / "secret").found);
    // The length counts as well: a file cut to nothing before its deletion would fail here.
    EXPECT_EQ(witness.Content(), Zeros(100000));
}

TEST(WipeFile, LinksGoAsLinksOtherThingsStay)
{
    TTempDir dir;
    WriteFile(dir / "target", "keep me");
    ASSERT_EQ(symlink((dir / "target").c_str(), (dir / "link").c_str()), 0);
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    ASSERT_TRUE(MakeFolder(dir / "folder"));
    WriteFile(dir / "readonly", "read only");
    ASSERT_EQ(chmod((dir / "readonly").c_str(), 0444), 0);
    WriteFile(dir / "elsewhere", "shared content");
    // Two names for one content: zeroing through hardlink would destroy elsewhere too.
    ASSERT_EQ(link((dir / "elsewhere").c_str(), (dir / "hardlink").c_str()), 0);

    // The last name does not exist, and wiping it must pass quietly. The links go by name only,
    // while the FIFO, the folder and, under Stay, the read-only file remain.
    for (const char* name : {"link", "fifo", "folder", "readonly", "hardlink", "missing"})
        WipeFileAt(dir / name, TReadOnlyFiles::Stay);

    EXPECT_FALSE(StatEntry(dir / "link").found);
    EXPECT_EQ(ReadFile(dir / "target"), "keep me");
    EXPECT_TRUE(StatEntry(dir / "fifo").found);
    EXPECT_TRUE(StatEntry(dir / "folder").found);
    EXPECT_EQ(ReadFile(dir / "readonly"), "read only");
    EXPECT_FALSE(StatEntry(dir / "hardlink").found);
    EXPECT_EQ(ReadFile(dir / "elsewhere"), "shared content");
}

TEST(WipeTree, NestedTreeVanishesAfterItsFilesAreZeroed)
{
    TTempDir dir;
    const std::string root = dir / "work/";
    MakeNestedTree(root);
    // Opening a FIFO for writing normally blocks until someone reads it, so a wipe that treated it
    // as a file would hang here. Unlike WipeFileAt above, WipeTree has to remove it.
    ASSERT_EQ(mkfifo((root + "a/fifo").c_str(), 0600), 0);
    const TWitness deep(root + "a/b/c/deep.xhtml");
    const TWitness top(root + "mimetype");

    WipeTree(root);

    EXPECT_FALSE(StatEntry(dir / "work").found);
    // 70000 and 20 are the sizes MakeNestedTree gives these two files.
    EXPECT_EQ(deep.Content(), Zeros(70000));
    EXPECT_EQ(top.Content(), Zeros(20));
}

TEST(WipeTree, FoldersDeeperThanTheDescriptorLimitVanish)
{
    // As deep as a path of PATH_MAX can reach: more levels than a process may
    // hold descriptors (1,024 by default).
    TTempDir dir;
    ASSERT_TRUE(MakeFolder(dir / "work"));
    int folder = open((dir / "work").c_str(), O_RDONLY | O_DIRECTORY);
    // Each level adds the two bytes of /a, so 2040 levels take 4080 of the 4096 bytes of PATH_MAX.
    // Working from the folder's descriptor keeps the names passed here short.
    for (int level = 0; level < 2040; ++level) {
        ASSERT_EQ(mkdirat(folder, "a", 0700), 0);
        const int sub = openat(folder, "a", O_RDONLY | O_DIRECTORY);
        // The parent is closed as soon as the child is open, so building the tree holds no more
        // than two of its folders open at once.
        close(folder);
        folder = sub;
    }
    // A file at the very bottom: the folders above it can go only after the wipe has reached it.
    const int file = openat(folder, "x.xhtml", O_WRONLY | O_CREAT, 0600);
    ASSERT_EQ(write(file, "deep", 4), 4);
    close(file);
    close(folder);

    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    rlimit low = old;
    // Set here, since the environment may allow far more. One descriptor held per level would run
    // out about halfway down the 2040 levels.
    low.rlim_cur = 1024;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    WipeTree(dir / "work");
    // Only the soft limit was lowered, so even an unprivileged process may raise it again. It is
    // put back before the check, so later tests run with the old limit.
    setrlimit(RLIMIT_NOFILE, &old);
    EXPECT_FALSE(StatEntry(dir / "work").found);
}

TEST(WipeTree, NeverWritesThroughOrDescendsIntoLinks)
{
    TTempDir dir;
    ASSERT_TRUE(MakeFolder(dir / "outside"));
    WriteFile(dir / "outside/file", "outside file");
    WriteFile(dir / "lonely", "linked file");
    ASSERT_TRUE(MakeFolder(dir / "work"));
    ASSERT_TRUE(MakeFolder(dir / "work/sub"));
    // The targets lie outside work and are written with full paths, so a write through fileLink or
    // a descent into folderLink would change files that the checks below read again.
    ASSERT_EQ(symlink((dir / "lonely").c_str(), (dir / "work/fileLink").c_str()), 0);
    ASSERT_EQ(symlink((dir / "outside").c_str(), (dir / "work/sub/folderLink").c_str()), 0);
    ASSERT_EQ(symlink("nowhere", (dir / "work/dangling").c_str()), 0);

    WipeTree(dir / "work");

    EXPECT_FALSE(StatEntry(dir / "work").found);
    EXPECT_EQ(ReadFile(dir / "lonely"), "linked file");
    EXPECT_EQ(ReadFile(dir / "outside/file"), "outside file");
}

TEST(WipeTree, ALinkNamedAsTheTreeIsRemovedAsALink)
{
    TTempDir dir;
    ASSERT_TRUE(MakeFolder(dir / "real"));
    WriteFile(dir / "real/file", "content");
    ASSERT_EQ(symlink((dir / "real").c_str(), (dir / "work").c_str()), 0);

    // The end slash would make the system look behind the link; the wipe must take the link work
    // and leave real alone.
    WipeTree(dir / "work/");

    EXPECT_FALSE(StatEntry(dir / "work").found);
    EXPECT_EQ(ReadFile(dir / "real/file"), "content");
}

TEST(WipeTree, FilesThatMustStayKeepTheirFolders)
{
    TTempDir dir;
    const std::string root = dir / "work/";
    // Parents come before their children, so each folder is made in one that exists.
    for (const char* folder : {"", "held", "held/in", "ro", "gone", "gone/deeper"})
        ASSERT_TRUE(MakeFolder(root + folder));
    WriteFile(root + "held/in/open.xhtml", "still read");
    // Another user's read-only file is not the user's own to make writable;
    // only root can make one.
    const bool asRoot = geteuid() == 0;
    if (asRoot) {
        WriteFile(root + "ro/locked.css", "read only");
        ASSERT_EQ(chmod((root + "ro/locked.css").c_str(), 0444), 0);
        // The mode is set before the owner changes. Both steps run as root only, as does the check
        // of this file further down.
        ASSERT_EQ(lchown((root + "ro/locked.css").c_str(), 65534, 65534), 0);
    }
    WriteFile(root + "held/other.css", "other");
    WriteFile(root + "gone/deeper/x.opf", "x");
    const TWitness other(root + "held/other.css");
    {
        // Holds the file open during the wipe only; the inner block ends before its content is
        // read back.
        const THolder holder(root + "held/in/open.xhtml");
        WipeTree(root);
    }
    // The file that is in use keeps its content, and with it the folders held/in, held and work.
    // What lies beside it gets no such protection: other.css is zeroed, five bytes for the word
    // other, and the branch gone vanishes whole.
    EXPECT_EQ(ReadFile(root + "held/in/open.xhtml"), "still read");
    if (asRoot) {
        EXPECT_EQ(ReadFile(root + "ro/locked.css"), "read only");
    }
    EXPECT_FALSE(StatEntry(root + "held/other.css").found);
    EXPECT_EQ(other.Content(), Zeros(5));
    EXPECT_FALSE(StatEntry(root + "gone").found);
}

// A read-only file of the user's own: the tool's own folders take it, made
// writable first; the shared temp folder's sweep (Stay) leaves it.
TEST(WipeReadOnly, TheUsersOwnGoesWhereAskedAndStaysElsewhere)
{
    struct TCase {
        const char* what;
        std::uint32_t mode;
        // Takes both the folder and the file, so that wipes of one file and of a whole tree fit
        // the same table; each callable ignores the argument it does not need.
        std::function<void(const std::string& work, const std::string& file)> wipe;
        bool gone;
    };
    const auto wipeFile = [](TReadOnlyFiles readOnly) {
        // Captured by value, because the parameter is gone by the time the returned function runs.
        return [readOnly](const std::string&, const std::string& file) { WipeFileAt(file, readOnly); };
    };
    const auto wipeTree = [](const std::string& work, const std::string&) { WipeTree(work); };
    const TCase cases[] = {
        {"WipeFileAt, Stay", 0444, wipeFile(TReadOnlyFiles::Stay), false},
        {"WipeFileAt, Wipe", 0444, wipeFile(TReadOnlyFiles::Wipe), true},
        {"WipeTree", 0444, wipeTree, true},
        {"WipeTree, no permission at all", 0000, wipeTree, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new folder for each case, so nothing a wipe left or changed reaches the next one.
        TTempDir dir;
        const std::string work = dir / "work/", file = work + "ro/locked.css";
        ASSERT_TRUE(MakeFolder(work));
        ASSERT_TRUE(MakeFolder(work + "ro"));
        WriteFile(file, "read only");
        ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
        // Taken after the chmod, which it can bear even with mode 0000, and before the wipe
        // removes the name.
        const TWitness witness(file);
        c.wipe(work, file);
        if (c.gone) {
            EXPECT_FALSE(StatEntry(file).found);
            // Nine zeros for the nine bytes of "read only": the file was overwritten before it
            // went, not merely deleted.
            EXPECT_EQ(witness.Content(), Zeros(9));
        } else {
            EXPECT_EQ(ReadFile(file), "read only");
            // 07777 keeps the permission bits and drops the file type that shares the field. The
            // mode must be as before, so Stay may not even make the file writable for a moment and
            // leave it so.
            EXPECT_EQ(StatEntry(file).systemAttributes & 07777, c.mode);
        }
    }
}

// A read-only file whose content another name shares goes without being
// made writable or zeroed: that other file keeps its content and its mode.
TEST(WipeReadOnly, AHardLinkedOneIsOnlyDeleted)
{
    TTempDir dir;
    ASSERT_TRUE(MakeFolder(dir / "work"));
    WriteFile(dir / "elsewhere.css", "shared");
    ASSERT_EQ(chmod((dir / "elsewhere.css").c_str(), 0444), 0);
    // Mode and content belong to the file, not to a name. A chmod or a write through linked.css
    // would therefore show in elsewhere.css, which is what the last two checks look at.
    ASSERT_EQ(link((dir / "elsewhere.css").c_str(), (dir / "work/linked.css").c_str()), 0);
    WipeTree(dir / "work");
    EXPECT_FALSE(StatEntry(dir / "work").found);
    EXPECT_EQ(ReadFile(dir / "elsewhere.css"), "shared");
    EXPECT_EQ(StatEntry(dir / "elsewhere.css").systemAttributes & 07777, 0444u);
}

}  // namespace
