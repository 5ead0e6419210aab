// Wiping on Windows: a file open in any other handle stays, whatever that
// handle shares; the read-only attribute decides by folder.
#include "platform/win32/internal.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

using namespace Platform;
using TestSupport::ReadFile;
using TestSupport::TTempDir;
using TestSupport::WriteFile;

namespace {

DWORD AttributesOf(const std::string& path)
{
    // For a missing file this gives INVALID_FILE_ATTRIBUTES, in which every bit is set, so a test
    // of one bit means something only where the file is known to be there.
    return GetFileAttributesW(Win32::SystemPath(path).c_str());
}

TEST(WipeWindows, AFileOpenInAnyOtherHandleStays)
{
    // The list runs from a handle that shares nothing to one that shares everything. In the last
    // case the system itself would let a plain delete through, so the wipe has to find out about
    // the other handle and hold back.
    const DWORD shares[] = {0, FILE_SHARE_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE};
    for (const DWORD share : shares) {
        SCOPED_TRACE(share);
        TTempDir dir;
        WriteFile(dir / "held.xhtml", "in use");
        {
            const TFile other = Win32::Adopt(CreateFileW(Win32::SystemPath(dir / "held.xhtml").c_str(), GENERIC_READ,
                                                         share, nullptr, OPEN_EXISTING, 0, nullptr));
            ASSERT_TRUE(other.IsOpen());
            // Both ways of wiping are tried on the same held file, the second through the folder
            // above it.
            WipeFileAt(dir / "held.xhtml", TReadOnlyFiles::Wipe);
            WipeTree(dir.Path());
        }
        // Read after the block, because a handle with share 0 would keep this check out too.
        // Comparing the content also catches a wipe that overwrites the file and then fails to
        // delete it.
        EXPECT_EQ(ReadFile(dir / "held.xhtml"), "in use");
    }
}

// A read-only file: the tool's own folders take it (made writable first);
// the shared temp folder's sweep (Stay) leaves it as it was.
TEST(WipeWindows, AReadOnlyFileGoesWhereAskedAndStaysElsewhere)
{
    struct TCase {
        const char* what;
        // Both paths are passed so that one signature serves all rows: WipeTree needs the folder,
        // WipeFileAt the file. The lambdas capture nothing, which lets them convert to a plain
        // function pointer.
        void (*wipe)(const std::string& work, const std::string& file);
        bool gone;
    };
    const TCase cases[] = {
        {"WipeFileAt, Stay",
         [](const std::string&, const std::string& file) { WipeFileAt(file, TReadOnlyFiles::Stay); }, false},
        {"WipeFileAt, Wipe",
         [](const std::string&, const std::string& file) { WipeFileAt(file, TReadOnlyFiles::Wipe); }, true},
        {"WipeTree", [](const std::string& work, const std::string&) { WipeTree(work); }, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        TTempDir dir;
        const std::string work = dir / "work/", file = work + "ro/locked.css";
        ASSERT_TRUE(MakeFolder(work));
        ASSERT_TRUE(MakeFolder(work + "ro"));
        WriteFile(file, "read only");
        // Set after the writing, since a read-only file cannot be opened for writing.
        ASSERT_TRUE(SetFileAttributesW(Win32::SystemPath(file).c_str(), FILE_ATTRIBUTE_READONLY));
        c.wipe(work, file);
        if (c.gone) {
            EXPECT_FALSE(StatEntry(file).found);
        } else {
            EXPECT_EQ(ReadFile(file), "read only");
            // The attribute must still be set: a wipe that makes the file writable and then leaves
            // it has changed it.
            EXPECT_NE(AttributesOf(file) & FILE_ATTRIBUTE_READONLY, 0u);
            SetFileAttributesW(Win32::SystemPath(file).c_str(), FILE_ATTRIBUTE_NORMAL);  // for the clean-up
        }
    }
}

}  // namespace
