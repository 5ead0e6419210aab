// Places on Linux: $TMPDIR, XDG folders, links' owners; local times by TZ.
#include "platform/platform.h"
#include "support/environment.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include <sys/stat.h>
#include <unistd.h>

using namespace Platform;
using TestSupport::TEnvironment;
using TestSupport::TTempDir;

namespace {

// Paths cross the program's edge as they stand: "\\" is a character of a
// name here.
TEST(PathsAtTheEdge, StayAsTheyAre)
{
    // The second path is /tmp/a\b/ in bytes. A conversion between backslash and slash in either
    // function would change it, and the end slash and the bare relative name must survive as well.
    for (const std::string path : {"/home/a/Books/b.epub", "/tmp/a\\b/", "book.epub"}) {
        EXPECT_EQ(PathForOutside(path), path);
        EXPECT_EQ(PathFromOutside(path), path);
    }
}

TEST(Places, TempFolderNeedsAnExistingAbsoluteTmpdir)
{
    TTempDir dir;
    // Cuts the end slash off dir.Path(), so the comparison below also shows that TempFolder()
    // returns its folder with one.
    const std::string folder = dir.Path().substr(0, dir.Path().size() - 1);
    {
        TEnvironment tmp("TMPDIR", folder.c_str());
        EXPECT_EQ(TempFolder(), dir.Path());
    }
    // The cast gives the list one element type: a bare nullptr beside string literals would not
    // compile here. A missing folder, a relative name, an empty value and a null one all lead to
    // /tmp/.
    for (const char* bad : {"/no/such/folder", "relative", "", static_cast<const char*>(nullptr)}) {
        TEnvironment tmp("TMPDIR", bad);
        EXPECT_EQ(TempFolder(), "/tmp/");
    }
}

TEST(Places, SettingsFolderFollowsXdgConfigHome)
{
    {
        TEnvironment config("XDG_CONFIG_HOME", "/cfg");
        EXPECT_EQ(SettingsFolder(), "/cfg/quorl_epub/");
    }
    TEnvironment config("XDG_CONFIG_HOME", nullptr);
    TEnvironment home("HOME", "/home/someone");
    EXPECT_EQ(SettingsFolder(), "/home/someone/.config/quorl_epub/");
}

TEST(Places, DocumentsFolderIsMadeWhereTheUserDirsSay)
{
    TTempDir dir;
    TEnvironment home("HOME", dir.Path().c_str());
    TEnvironment config("XDG_CONFIG_HOME", (dir / "config").c_str());
    // The config folder does not exist yet, so no user-dirs.dirs can name a place: the answer
    // falls back to Documents under HOME, and the call itself makes that folder.
    EXPECT_EQ(DocumentsFolder(), dir / "Documents/");
    EXPECT_TRUE(StatPath(dir / "Documents").isFolder);

    ASSERT_TRUE(MakeFolder(dir / "config"));
    // $HOME stands in the file as text, so it has to be expanded on reading, and the space in the
    // name kept. The second call must see this new file, not repeat the first answer.
    TestSupport::WriteFile(dir / "config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/My Books\"\n");
    EXPECT_EQ(DocumentsFolder(), dir / "My Books/");
    EXPECT_TRUE(StatPath(dir / "My Books").isFolder);
}

TEST(Places, ExecutableAndOwnersOfLinks)
{
    EXPECT_EQ(ExecutablePath().front(), '/');

    TTempDir dir;
    ASSERT_EQ(symlink("nowhere", (dir / "dangling").c_str()), 0);
    // The link's target does not exist, so the owner can only come from the link itself.
    EXPECT_TRUE(IsOwnFile(dir / "dangling"));
    // A link of another user's is theirs, whoever owns what it points to.
    ASSERT_EQ(symlink((dir / "dangling").c_str(), (dir / "theirs").c_str()), 0);
    // Giving a link away takes privileges. Without them lchown fails and the check is left out.
    if (lchown((dir / "theirs").c_str(), geteuid() + 1, getegid()) == 0) {
        EXPECT_FALSE(IsOwnFile(dir / "theirs"));
    }
}

TEST(Time, FileTimesInLocalTime)
{
    TEnvironment zone("TZ", "UTC");
    // Makes the C library take up the TZ just set; localtime_r is not required to do that by
    // itself.
    tzset();
    // The nanoseconds are cut to milliseconds, not rounded: 987654321 gives 987, where rounding
    // would give 988.
    const TLocalTime t = ToLocalTime(1234567890, 987654321);  // 2009-02-13 23:31:30 UTC
    EXPECT_EQ(std::vector<int>({t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond}),
              std::vector<int>({2009, 2, 13, 23, 31, 30, 987}));
}

TEST(Time, DaylightSavingFollowsTheFileTime)
{
    // A zone spelled out as a rule needs no zone database: one hour ahead of UTC, two from the
    // last Sunday of March to the last of October. Midnight UTC is thus 1:00 in January and 2:00
    // in July, whatever today's date is.
    TEnvironment zone("TZ", "CET-1CEST,M3.5.0,M10.5.0/3");
    tzset();
    const TLocalTime winter = ToLocalTime(1704067200, 0);  // 2024-01-01 00:00 UTC
    const TLocalTime summer = ToLocalTime(1719792000, 0);  // 2024-07-01 00:00 UTC
    EXPECT_EQ(winter.hour, 1);
    EXPECT_EQ(summer.hour, 2);
}

TEST(Time, NowIsToday)
{
    const std::time_t before = std::time(nullptr);
    const TLocalTime now = NowLocal();
    std::tm tm{};
    localtime_r(&before, &tm);
    // tm_year counts from 1900.
    EXPECT_EQ(now.year, tm.tm_year + 1900);
    EXPECT_GE(now.millisecond, 0);
    EXPECT_LT(now.millisecond, 1000);
}

}  // namespace
