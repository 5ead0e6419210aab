// file:// addresses of Windows paths, what counts as a program, the help page.
#include "platform/desktop.h"
#include "platform/platform.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

using namespace Platform;

namespace {

TEST(DesktopWindows, FileUrisOfDrivePathsAndBack)
{
    const std::pair<const char*, const char*> cases[] = {
        {"C:/a b/c%d.epub", "file:///C:/a%20b/c%25d.epub"},
        {"D:/caf\xC3\xA9/#1 [x].epub", "file:///D:/caf%C3%A9/%231%20%5Bx%5D.epub"},
        {"C:/", "file:///C:/"},
    };
    for (const auto& [path, uri] : cases) {
        EXPECT_EQ(FileUri(path), uri);
        EXPECT_EQ(PathOrAddress(uri), path);
    }
    for (const char* relative : {"a/b.epub", "/no/drive", ""})
        EXPECT_EQ(FileUri(relative), "") << relative;
    for (const char* address : {"https://quorl.example/en/help/quorl_epub.htm", "file://server/C:/x", "file:///C:/a%2Fb",
                                "file:///C:/a%zz", "file:///no/drive"})
        EXPECT_EQ(PathOrAddress(address), address);
    EXPECT_EQ(PathOrAddress("FILE://localhost/C:/x%20y"), "C:/x y");
}

TEST(DesktopWindows, ProgramsAreExeFiles)
{
    TestSupport::TTempDir dir;
    TestSupport::WriteFile(dir / "tool.EXE", "MZ");
    TestSupport::WriteFile(dir / "notes.txt", "");
    ASSERT_TRUE(MakeFolder(dir / "folder.exe"));
    EXPECT_TRUE(IsProgramFile(dir / "tool.EXE"));
    EXPECT_FALSE(IsProgramFile(dir / "notes.txt"));
    EXPECT_FALSE(IsProgramFile(dir / "folder.exe"));
    EXPECT_FALSE(IsProgramFile(dir / "missing.exe"));
}

// Run from the build folder, the page is the source tree's, reached through
// the file the build writes beside the tests.
TEST(DesktopWindows, TheHelpPageOfTheSourceTree)
{
    const std::string address = HelpPageAddress();
    ASSERT_EQ(address.rfind("file:///", 0), 0u) << address;
    const std::string page = PathOrAddress(address);
    EXPECT_TRUE(StatPath(page).isRegular) << page;
    const std::string end = "/docs/en/help/quorl_epub.htm";
    EXPECT_EQ(page.substr(page.size() - end.size()), end);
}

}  // namespace
