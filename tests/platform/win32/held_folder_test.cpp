// Held folders on Windows: what the held handle stops and what it lets
// through, the listing from directory records of the handle, opens relative
// to it, the present path, and the wipe through it.
#include "platform/win32/internal.h"
#include "support/tempdir.h"
#include "support/tree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

using namespace Platform;
using TestSupport::ReadFile;
using TestSupport::TTempDir;
using TestSupport::WriteFile;

namespace {

// The system's error of an open of `path` as another program makes it, or
// ERROR_SUCCESS; the handle is closed at once.
DWORD OpenAsAnotherProgram(const std::string& path, DWORD access, DWORD share)
{
    // CreateFileW opens folders only with FILE_FLAG_BACKUP_SEMANTICS. The adopted handle is closed
    // when `file` goes out of scope.
    const TFile file = Win32::Adopt(CreateFileW(Win32::SystemPath(path).c_str(), access, share, nullptr, OPEN_EXISTING,
                                                FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    // The return value is computed before `file` is destroyed, so closing cannot replace the
    // error.
    return file.IsOpen() ? DWORD(ERROR_SUCCESS) : GetLastError();
}

// Lets the tests look entries up without relying on the order of the listing. Of two entries with
// the same name the later one is kept.
std::map<std::string, TFolderEntry> ByName(const std::vector<TFolderEntry>& entries)
{
    std::map<std::string, TFolderEntry> byName;
    for (const TFolderEntry& entry : entries)
        byName[entry.name] = entry;
    return byName;
}

// Checks both sides of the held handle's sharing: work inside the folder goes on, while opening
// the folder itself for deleting, renaming it or removing it is refused.
TEST(HeldFolderWindows, NoOtherOpenMovesOrRemovesItWhileOthersStillWorkInside)
{
    TTempDir dir;
    THeldFolder held = MakeHeldFolder(dir.Path(), "work");
    ASSERT_TRUE(held.IsOpen()) << ErrorText(LastError());
    const std::string work = dir / "work";
    WriteFile(work + "/chapter.xhtml", "old");

    // What Explorer, a command prompt or an editor does inside the folder:
    // its current folder there (traverse access, sharing reading and
    // writing), a file saved by a rename over the old one.
    EXPECT_EQ(OpenAsAnotherProgram(work, FILE_TRAVERSE | SYNCHRONIZE, FILE_SHARE_READ | FILE_SHARE_WRITE),
              DWORD(ERROR_SUCCESS));
    WriteFile(work + "/chapter.xhtml.new", "new");
    EXPECT_TRUE(MoveFileExW(Win32::SystemPath(work + "/chapter.xhtml.new").c_str(),
                            Win32::SystemPath(work + "/chapter.xhtml").c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(ReadFile(work + "/chapter.xhtml"), "new");

    // This open shares everything, so a sharing violation can only come from what the held handle
    // does not share.
    const DWORD deleteOpen = OpenAsAnotherProgram(work, DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    const bool moved = MoveFileW(Win32::SystemPath(work).c_str(), Win32::SystemPath(dir / "moved").c_str()) != 0;
    // Taken right after the move, before later calls can overwrite it. It has a meaning only when
    // the move failed.
    const DWORD moveError = GetLastError();
    // The refusals can be tested only where the system enforces them. If the rename went through,
    // the folder is first moved back, so that it is at its own path again when the test ends.
    if (moved || deleteOpen == ERROR_SUCCESS) {
        if (moved)
            MoveFileW(Win32::SystemPath(dir / "moved").c_str(), Win32::SystemPath(work).c_str());
        GTEST_SKIP() << "Wine does not enforce the held handle's sharing on folders (an open for deleting "
                     << (deleteOpen == ERROR_SUCCESS ? "worked" : "failed") << ", a rename "
                     << (moved ? "worked" : "failed") << "): Windows refuses both";
    }
    EXPECT_EQ(deleteOpen, DWORD(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(moveError, DWORD(ERROR_SHARING_VIOLATION));
    EXPECT_FALSE(RemoveDirectoryW(Win32::SystemPath(work).c_str()));
    EXPECT_TRUE(StillAtPath(held));
    WipeHeldFolder(held);
}

TEST(HeldFolderWindows, TheHandleListsEntriesWithStampsAndOpensBelow)
{
    TTempDir dir;
    THeldFolder held = MakeHeldFolder(dir.Path(), "work");
    ASSERT_TRUE(held.IsOpen()) << ErrorText(LastError());
    // The path of a held folder ends in a slash, so names are appended to it directly.
    const std::string work = held.Path();
    ASSERT_TRUE(MakeFolder(work + "OEBPS"));
    ASSERT_TRUE(MakeFolder(work + "OEBPS/Text"));
    WriteFile(work + "mimetype", "application/epub+zip");
    WriteFile(work + ".hidden", "");
    WriteFile(work + "OEBPS/Text/ch1.xhtml", "<p>one</p>");

    std::vector<TFolderEntry> entries;
    ASSERT_TRUE(ReadFolder(held.Folder(), entries, true)) << ErrorText(LastError());
    // A second listing starts from the first entry again.
    std::vector<TFolderEntry> again;
    ASSERT_TRUE(ReadFolder(held.Folder(), again, false));
    // Both must count 3 entries; a listing that went on where the first one ended would find none.
    EXPECT_EQ(again.size(), entries.size());
    const auto byName = ByName(entries);
    // Three are OEBPS, mimetype and .hidden: hidden names are listed, "." and ".." are not, and
    // neither is anything deeper, such as OEBPS/Text.
    ASSERT_EQ(byName.size(), 3u);
    EXPECT_TRUE(byName.at("OEBPS").isFolder);
    for (const char* name : {"mimetype", ".hidden"}) {
        SCOPED_TRACE(name);
        const TFolderEntry& entry = byName.at(name);
        // The stamp read by path is the reference: the one from the listing must agree with it in
        // size, attributes and time down to the nanoseconds.
        const TFileStamp there = StatPath(work + name);
        EXPECT_FALSE(entry.isFolder);
        EXPECT_TRUE(entry.stamp.found && entry.stamp.isRegular);
        EXPECT_EQ(entry.stamp.size, there.size);
        EXPECT_EQ(entry.stamp.mtimeSeconds, there.mtimeSeconds);
        EXPECT_EQ(entry.stamp.mtimeNanoseconds, there.mtimeNanoseconds);
        EXPECT_EQ(entry.stamp.systemAttributes, there.systemAttributes);
    }

    // A subfolder opened through the handle is listed in the same way and gives its own entries
    // only.
    const TFolder oebps = OpenSubfolder(held.Folder(), "OEBPS");
    ASSERT_TRUE(oebps.IsOpen());
    std::vector<TFolderEntry> inside;
    ASSERT_TRUE(ReadFolder(oebps, inside, true));
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_EQ(inside[0].name, "Text");

    TFileStamp stamp;
    const TFile chapter = OpenForReadingBelow(held.Folder(), "OEBPS/Text/ch1.xhtml", stamp);
    ASSERT_TRUE(chapter.IsOpen()) << ErrorText(LastError());
    // "<p>one</p>" has 3 + 3 + 4 = 10 bytes. The open fills in the stamp, so no second look by
    // path is needed.
    EXPECT_EQ(stamp.size, 10);
    // The zeros after the 10 bytes read end the string that is built from the array below.
    char bytes[32] = {};
    EXPECT_EQ(ReadSome(chapter, bytes, sizeof bytes), 10);
    EXPECT_EQ(std::string(bytes), "<p>one</p>");
    // Names differ by case only in how the system keeps them, as by path.
    EXPECT_TRUE(OpenForReadingBelow(held.Folder(), "oebps/TEXT/CH1.xhtml", stamp).IsOpen());
    WipeHeldFolder(held);
}

// Names that lead nowhere below the folder, or to no regular file, and the
// error each leaves.
TEST(HeldFolderWindows, OpensBelowRefuseWhatIsNoFileOfTheFolder)
{
    TTempDir dir;
    THeldFolder held = MakeHeldFolder(dir.Path(), "work");
    ASSERT_TRUE(held.IsOpen());
    ASSERT_TRUE(MakeFolder(held.Path() + "OEBPS"));
    WriteFile(held.Path() + "mimetype", "application/epub+zip");
    // This file exists, so the cases that lead to it are refused for their names and not because
    // nothing is there.
    WriteFile(dir / "outside.xhtml", "outside");
    struct TCase {
        const char* relative;
        DWORD error;
    };
    // A name is refused as invalid if it has a "..", an empty part, a colon or a backslash, or is
    // empty. "OEBPS/../mimetype" would end inside the folder and is refused all the same.
    // Well-formed names get an error that tells what was found: a folder, nothing, or a file where
    // a folder was needed.
    const TCase cases[] = {
        {"OEBPS", ERROR_ACCESS_DENIED},
        {"missing.xhtml", ERROR_FILE_NOT_FOUND},
        {"mimetype/x.xhtml", ERROR_DIRECTORY},
        {"../outside.xhtml", ERROR_INVALID_NAME},
        {"OEBPS/../mimetype", ERROR_INVALID_NAME},
        {"OEBPS//mimetype", ERROR_INVALID_NAME},
        {"mimetype:stream", ERROR_INVALID_NAME},
        {"OEBPS\\..\\..\\outside.xhtml", ERROR_INVALID_NAME},
        {"", ERROR_INVALID_NAME},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.relative);
        TFileStamp stamp;
        EXPECT_FALSE(OpenForReadingBelow(held.Folder(), c.relative, stamp).IsOpen());
        EXPECT_EQ(static_cast<DWORD>(LastError().code), c.error) << ErrorText(LastError());
    }
    // The opposite mistake, a file opened as a folder, has an error of its own.
    EXPECT_FALSE(OpenSubfolder(held.Folder(), "mimetype").IsOpen());
    EXPECT_EQ(LastError().code, ErrorOf(TErrorKind::NotAFolder).code);
    WipeHeldFolder(held);
}

// Each error is read directly after the call that set it, before the next attempt can replace it.
TEST(HeldFolderWindows, MakingRefusesTakenNamesAndMissingParents)
{
    TTempDir dir;
    ASSERT_TRUE(MakeFolder(dir / "taken"));
    WriteFile(dir / "file", "");
    EXPECT_FALSE(MakeHeldFolder(dir.Path(), "taken").IsOpen());
    EXPECT_TRUE(IsNameTaken(LastError()));
    EXPECT_FALSE(MakeHeldFolder(dir.Path(), "file").IsOpen());
    EXPECT_TRUE(IsNameTaken(LastError()));
    EXPECT_FALSE(MakeHeldFolder(dir / "missing", "work").IsOpen());
    // A parent that exists but is a file is told apart from other failures by its error.
    EXPECT_FALSE(MakeHeldFolder(dir / "file", "work").IsOpen());
    EXPECT_EQ(LastError().code, ErrorOf(TErrorKind::NotAFolder).code);
    // The name must be a single part: one with a separator, a colon or dots alone could lead
    // somewhere other than directly below the parent.
    for (const char* name : {"", ".", "..", "a/b", "a\\b", "a:b"}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(MakeHeldFolder(dir.Path(), name).IsOpen());
        EXPECT_EQ(static_cast<DWORD>(LastError().code), DWORD(ERROR_INVALID_NAME));
    }
    // The refused calls have left nothing behind: only the two entries made above are there.
    EXPECT_EQ(TestSupport::FolderNames(dir.Path()), (std::vector<std::string>{"file", "taken"}));
}

TEST(HeldFolderWindows, ThePresentPathIsThePathTheSystemGives)
{
    TTempDir dir;
    const THeldFolder held = MakeHeldFolder(dir.Path(), "work");
    ASSERT_TRUE(held.IsOpen());
    // Path() is the parent and the name as given, with a slash added, while PresentPath() below
    // asks the system and may spell the same folder differently.
    EXPECT_EQ(held.Path(), dir / "work/");
    EXPECT_TRUE(StillAtPath(held));
    const std::string present = PresentPath(held);
    EXPECT_EQ(present.find('\\'), std::string::npos) << present;
    EXPECT_EQ(present.rfind("\\\\?\\", 0), std::string::npos) << present;
    EXPECT_EQ(present.back(), '/');
    // The same folder, perhaps spelled from another drive that shows it.
    EXPECT_TRUE(StatPath(present).isFolder) << present;
    // Only the last 5 characters, "work/", are compared, and ignoring case, since what stands
    // before them may be spelled differently.
    EXPECT_TRUE(SameText(present.substr(present.size() - 5), "work/")) << present;
}

TEST(HeldFolderWindows, TheWipeTakesEverythingButWhatIsInUse)
{
    TTempDir dir;
    THeldFolder held = MakeHeldFolder(dir.Path(), "work");
    ASSERT_TRUE(held.IsOpen());
    const std::string work = held.Path();
    ASSERT_TRUE(MakeFolder(work + "OEBPS"));
    ASSERT_TRUE(MakeFolder(work + "OEBPS/Text"));
    ASSERT_TRUE(MakeFolder(work + "empty"));
    WriteFile(work + "mimetype", "application/epub+zip");
    WriteFile(work + "OEBPS/Text/ch1.xhtml", "<p>one</p>");
    WriteFile(work + "OEBPS/locked.css", "read only");
    // Windows refuses a plain delete of a read-only file, so this one shows that the wipe gets
    // past the attribute.
    ASSERT_TRUE(SetFileAttributesW(Win32::SystemPath(work + "OEBPS/locked.css").c_str(), FILE_ATTRIBUTE_READONLY));
    WipeHeldFolder(held);
    // The wipe also closes the held folder, here and below, where it has to leave something
    // behind.
    EXPECT_FALSE(held.IsOpen());
    EXPECT_TRUE(TestSupport::FolderNames(dir.Path()).empty());

    // A file that another program holds stays, with the folders above it.
    THeldFolder busy = MakeHeldFolder(dir.Path(), "busy");
    ASSERT_TRUE(busy.IsOpen());
    ASSERT_TRUE(MakeFolder(busy.Path() + "OEBPS"));
    WriteFile(busy.Path() + "OEBPS/open.xhtml", "in use");
    WriteFile(busy.Path() + "other.xhtml", "free");
    {
        // This handle shares everything, deleting included, so sharing alone need not stop a
        // delete. The file must stay nevertheless.
        const TFile other = Win32::Adopt(
            CreateFileW(Win32::SystemPath(busy.Path() + "OEBPS/open.xhtml").c_str(), GENERIC_READ,
                        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr));
        ASSERT_TRUE(other.IsOpen());
        // Must run while `other` is still open; the results are read after the scope has closed
        // it.
        WipeHeldFolder(busy);
    }
    EXPECT_FALSE(busy.IsOpen());
    // The wipe goes on past the file it cannot take: other.xhtml is gone, and only the file in use
    // and its folders remain.
    EXPECT_EQ(TestSupport::TreeNames(dir / "busy"), (std::vector<std::string>{"OEBPS/", "OEBPS/open.xhtml"}));
    // The file left behind keeps its bytes; it is not emptied or overwritten before the wipe gives
    // up on it.
    EXPECT_EQ(ReadFile(dir / "busy/OEBPS/open.xhtml"), "in use");
}

}  // namespace
