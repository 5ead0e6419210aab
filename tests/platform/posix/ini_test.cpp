// Settings files on Linux: the folders' and the file's modes, linked
// settings files, a huge sparse file.
#include "platform/platform.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace Platform;
using TestSupport::ReadFile;
using TestSupport::TTempDir;
using TestSupport::WriteFile;

namespace {

TEST(IniWrite, FoldersAreTheUsersAloneAndTheModeStays)
{
    TTempDir dir;
    const std::string ini = dir / "config/quorl_epub/quorl_epub_settings.ini";
    WriteIniString(ini, "General", "EditorFilename", "/usr/bin/ed");
    EXPECT_EQ(StatPath(dir / "config").systemAttributes & 0777, 0700u);
    EXPECT_EQ(StatPath(dir / "config/quorl_epub").systemAttributes & 0777, 0700u);

    ASSERT_EQ(chmod(ini.c_str(), 0640), 0);
    WriteIniString(ini, "General", "EditorFilename", "/usr/bin/vi");
    EXPECT_EQ(StatPath(ini).systemAttributes & 0777, 0640u);
}

TEST(IniWrite, ALinkedSettingsFileStaysLinked)
{
    TTempDir dir;
    WriteFile(dir / "real.ini", "[General]\nA=1\n");
    ASSERT_EQ(symlink("real.ini", (dir / "link.ini").c_str()), 0);
    WriteIniString(dir / "link.ini", "General", "A", "2");
    char target[64] = {};
    ASSERT_GT(readlink((dir / "link.ini").c_str(), target, sizeof target - 1), 0);
    EXPECT_STREQ(target, "real.ini");
    EXPECT_EQ(ReadFile(dir / "real.ini"), "[General]\nA=2\n");
}

// No settings file of ours holds more than 1 MiB: a larger one reads as one
// without the key, at once, and is not rewritten, however large it is.
TEST(IniRead, AHugeSparseFileIsNeitherReadNorRewritten)
{
    TTempDir dir;
    const std::string ini = dir / "settings.ini";
    // 3 GiB, sparse: nothing close to that is read or written.
    const std::string keys = "[General]\nEditorFilename=/usr/bin/ed\n";
    WriteFile(ini, keys);
    constexpr off_t kHuge = off_t{3} << 30;
    ASSERT_EQ(truncate(ini.c_str(), kHuge), 0);
    EXPECT_EQ(ReadIniString(ini, "General", "EditorFilename", "fallback"), "fallback");
    EXPECT_THROW(WriteIniString(ini, "General", "EditorFilename", "/usr/bin/vi"), EPlatformError);
    struct stat st {};
    ASSERT_EQ(stat(ini.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, kHuge);
    EXPECT_LT(st.st_blocks, 1024) << "the file was filled in";
    std::vector<TFolderEntry> entries;
    ASSERT_TRUE(ReadFolder(dir.Path(), entries));
    EXPECT_EQ(entries.size(), 1u) << "a temporary file was left";
}

}  // namespace
