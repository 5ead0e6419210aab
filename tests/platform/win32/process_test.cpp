// Starting programs on Windows: each argument arrives as it was given,
// whatever spaces, quotes and backslashes it holds; failures to start seen.
#include "appears_soon.h"
#include "platform/platform.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <windows.h>

using namespace Platform;
using TestSupport::AppearsSoon;
using TestSupport::ReadFile;
using TestSupport::TTempDir;
using TestSupport::WriteFile;

namespace {

// A Windows program receives one command line and splits it itself, so StartDetached must quote
// the arguments such that the split gives them back. The helper writes down what it received, and
// the test compares that with what was sent.
TEST(StartDetachedWindows, ArgumentsArriveIntact)
{
    TTempDir dir;
    const std::string recorder = ExecutableFolder() + "/record_arguments.exe";
    // Checked first, so that a helper that was not built does not look like a failure to start.
    ASSERT_TRUE(StatPath(recorder).isRegular) << recorder;
    const std::string record = dir / "arguments of mine.txt";
    // Each entry breaks under some careless quoting: the empty one vanishes, a backslash at the
    // end swallows the closing quote, the tab separates like a space, and "%PATH%" or "&&" would
    // be acted on if a command shell stood in between.
    const std::vector<std::string> arguments = {"my book.epub",
                                                "",
                                                "a\"b",
                                                "C:\\path with\\trailing\\",
                                                "two\\\\\"quotes\\\"",
                                                "caf\xC3\xA9 \xE2\x82\xAC",
                                                "*",
                                                "%PATH%",
                                                "&& echo x | more",
                                                "\t"};
    std::vector<std::string> all = {record};
    all.insert(all.end(), arguments.begin(), arguments.end());

    ASSERT_TRUE(StartDetached(recorder, all));
    // The helper renames the finished file into place, so once the name appears the content is
    // complete.
    ASSERT_TRUE(AppearsSoon(record));
    std::string expected;
    for (const std::string& argument : arguments)
        expected += "[" + argument + "]\n";
    EXPECT_EQ(ReadFile(record), expected);
}

TEST(StartDetachedWindows, FailuresToStartAreSeen)
{
    TTempDir dir;
    WriteFile(dir / "not a program.exe", "plain text");
    for (const std::string& program :
         {dir / "missing.exe", dir / "not a program.exe", dir.Path(), std::string("quorl-no-such-program")}) {
        // Cleared in each round, so that an error left by an earlier call cannot pass for one from
        // this start.
        SetLastError(ERROR_SUCCESS);
        EXPECT_FALSE(StartDetached(program, {})) << program;
        EXPECT_NE(LastError().code, 0) << program;
    }
    // A bare name is found on the system's search path.
    EXPECT_TRUE(StartDetached("cmd", {"/c", "exit"}));
}

}  // namespace
