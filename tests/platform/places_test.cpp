// The executable and the owner of files, on every system.
#include "platform/platform.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

using namespace Platform;
using TestSupport::TTempDir;

namespace {

// Checks what the running test program learns about its own location, then that files it has just
// made count as its own while a missing one does not.
TEST(Places, ExecutableAndOwnFiles)
{
    const std::string exe = ExecutablePath();
    ASSERT_FALSE(exe.empty());
    EXPECT_NE(exe.find("test_platform"), std::string::npos);
    EXPECT_EQ(ExecutableFolder() + "/", exe.substr(0, exe.rfind('/') + 1));
    EXPECT_TRUE(StatPath(exe).isRegular);

    TTempDir dir;
    TestSupport::WriteFile(dir / "mine", "");
    EXPECT_TRUE(IsOwnFile(dir.Path()));
    EXPECT_TRUE(IsOwnFile(dir / "mine"));
    EXPECT_FALSE(IsOwnFile(dir / "missing"));
}

}  // namespace
