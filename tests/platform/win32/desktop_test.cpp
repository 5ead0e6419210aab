// file:// addresses of Windows paths, what counts as a program, the help page.
#include "appears_soon.h"
#include "platform/desktop.h"
#include "platform/platform.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace Platform;
using TestSupport::AppearsSoon;

namespace {

// Each pair is checked in both directions, so an escape that is written but not read back the same
// way fails here. The way back gives the path as PathForOutside spells it, not with the slashes it
// started from.
TEST(DesktopWindows, FileUrisOfDrivePathsAndBack)
{
    // Escaping works on UTF-8 bytes: é is C3 A9 and becomes %C3%A9. A percent sign in a name
    // becomes %25, so "c%d" cannot be taken for an escape on the way back. The drive's colon and
    // the slashes stay as they are.
    const std::pair<const char*, const char*> cases[] = {
        {"C:/a b/c%d.epub", "file:///C:/a%20b/c%25d.epub"},
        {"D:/caf\xC3\xA9/#1 [x].epub", "file:///D:/caf%C3%A9/%231%20%5Bx%5D.epub"},
        {"C:/", "file:///C:/"},
    };
    for (const auto& [path, uri] : cases) {
        EXPECT_EQ(FileUri(path), uri);
        EXPECT_EQ(PathOrAddress(uri), PathForOutside(path));
    }
    // Without a drive there is no address to give, and the result is an empty string.
    for (const char* relative : {"a/b.epub", "/no/drive", ""})
        EXPECT_EQ(FileUri(relative), "") << relative;
    // What does not name a path on a local drive comes back unchanged: a web address, another
    // host, an escaped slash (which would change the division into folders), a malformed escape,
    // and a path with no drive.
    for (const char* address : {"https://quorl.example/en/help/quorl_epub.htm", "file://server/C:/x",
                                "file:///C:/a%2Fb", "file:///C:/a%zz", "file:///no/drive"})
        EXPECT_EQ(PathOrAddress(address), address);
    // The scheme is matched ignoring case, and the host "localhost" counts like an empty one.
    EXPECT_EQ(PathOrAddress("FILE://localhost/C:/x%20y"), "C:\\x y");
}

TEST(DesktopWindows, ProgramsAreExeFiles)
{
    TestSupport::TTempDir dir;
    TestSupport::WriteFile(dir / "tool.EXE", "MZ");
    TestSupport::WriteFile(dir / "notes.txt", "");
    // The name alone is not enough: a folder ending in .exe must be refused.
    ASSERT_TRUE(MakeFolder(dir / "folder.exe"));
    EXPECT_TRUE(IsProgramFile(dir / "tool.EXE"));
    EXPECT_FALSE(IsProgramFile(dir / "notes.txt"));
    EXPECT_FALSE(IsProgramFile(dir / "folder.exe"));
    EXPECT_FALSE(IsProgramFile(dir / "missing.exe"));
}

// While it lives, `program` is the program for ".epub" books, started by
// the shell as `program "<record>" "<book>"`; removed after. Written to the
// classes root, the view that AssocQueryStringW reads (Wine 8 shows no
// user's own classes there); only where no association exists (Exists()),
// which it would replace, and the root may be written (Written()).
class TEpubAssociation {
public:
    // Both paths and %1, which the shell replaces with the book, are quoted so that spaces do not
    // split them into several arguments.
    TEpubAssociation(const std::string& program, const std::string& record)
    {
        const std::wstring command = L"\"" + Backslashed(program) + L"\" \"" + Backslashed(record) + L"\" \"%1\"";
        // REG_SZ sizes are in bytes and include the closing null: kProgId has 16 characters, so
        // its size is 17 * 2 = 34. The extension is written only after the command succeeded.
        KeyWritten = RegSetKeyValueW(HKEY_CLASSES_ROOT, kProgramKey, nullptr, REG_SZ, command.c_str(),
                                     static_cast<DWORD>((command.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS &&
                     RegSetKeyValueW(HKEY_CLASSES_ROOT, kExtensionKey, nullptr, REG_SZ, kProgId, sizeof kProgId) ==
                         ERROR_SUCCESS;
    }
    // Runs whether or not both writes succeeded, so a command key written alone does not stay
    // behind.
    ~TEpubAssociation()
    {
        RegDeleteTreeW(HKEY_CLASSES_ROOT, kExtensionKey);
        RegDeleteTreeW(HKEY_CLASSES_ROOT, kProgId);
    }
    bool Written() const { return KeyWritten; }
    // A copy's destructor would remove the keys while the original still relies on them.
    TEpubAssociation(const TEpubAssociation&) = delete;
    TEpubAssociation& operator=(const TEpubAssociation&) = delete;

    static bool Exists()
    {
        HKEY key = nullptr;
        if (RegOpenKeyExW(HKEY_CLASSES_ROOT, kExtensionKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
            return false;
        RegCloseKey(key);
        return true;
    }

private:
    static constexpr wchar_t kExtensionKey[] = L".epub";
    static constexpr wchar_t kProgId[] = L"QuorlTest.Reader";
    static constexpr wchar_t kProgramKey[] = L"QuorlTest.Reader\\shell\\open\\command";
    bool KeyWritten = false;

    static std::wstring Backslashed(const std::string& path)
    {
        std::wstring wide(path.begin(), path.end());  // the test's paths are ASCII
        for (wchar_t& c : wide)
            if (c == L'/')
                c = L'\\';
        return wide;
    }
};

// The two registrations use the same keys, so each has its own scope: the first must be removed
// before the second is written.
TEST(DesktopWindows, TheRegisteredReaderOpensTheBookButThisToolIsNone)
{
    if (TEpubAssociation::Exists())
        GTEST_SKIP() << "a program for .epub books is registered here, which the test would replace";
    TestSupport::TTempDir dir;
    const std::string recorder = ExecutableFolder() + "/record_arguments.exe";
    const std::string book = dir / "preview copy.epub", record = dir / "record.txt";
    TestSupport::WriteFile(book, "PK");
    {
        const TEpubAssociation reader(recorder, record);
        if (!reader.Written())
            GTEST_SKIP() << "this user may not register a program for .epub books";
        const std::string found = EpubReader();
        EXPECT_TRUE(SameText(found, recorder)) << found;
        ASSERT_TRUE(StartApplication(found, FileUri(book)));
        ASSERT_TRUE(AppearsSoon(record));
        const std::string recorded = TestSupport::ReadFile(record);
        // The bracket is expected straight after the name, so a book name cut at its space fails.
        EXPECT_NE(recorded.find("preview copy.epub]"), std::string::npos) << recorded;
    }
    {
        // Now the registered program is the running test itself, which EpubReader() must not
        // offer. The first scope has shown that the root can be written, so a failure here is an
        // error and no reason to skip.
        const TEpubAssociation itself(ExecutablePath(), record);
        ASSERT_TRUE(itself.Written());
        EXPECT_EQ(EpubReader(), "");
    }
    EXPECT_FALSE(StartApplication("", FileUri(book)));
}

// Run from the build folder, the page is the source tree's, reached through
// the file the build writes beside the tests.
TEST(DesktopWindows, TheHelpPageOfTheSourceTree)
{
    const std::string address = HelpPageAddress();
    ASSERT_EQ(address.rfind("file:///", 0), 0u) << address;
    // Going out and back in gives the path with forward slashes, which the comparison of its end
    // relies on.
    const std::string page = PathFromOutside(PathOrAddress(address));
    EXPECT_TRUE(StatPath(page).isRegular) << page;
    const std::string end = "/docs/en/help/quorl_epub.htm";
    EXPECT_EQ(page.substr(page.size() - end.size()), end);
}

}  // namespace
