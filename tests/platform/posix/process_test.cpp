// Starting programs detached: arguments as bytes, no shell, failures seen.
#include "platform/platform.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sstream>

#include <sys/stat.h>
#include <unistd.h>

using namespace Platform;
using TestSupport::ReadFile;
using TestSupport::TTempDir;
using TestSupport::WriteFile;

namespace {

TEST(StartDetached, ArgumentsArriveAsTheirBytesWithoutAShell)
{
    TTempDir dir;
    const std::string script = dir / "record";
    // Writes its arguments, its ignored-signal mask and its session into a
    // FIFO: reading it waits for the program, with no timing.
    WriteFile(script, "#!/bin/sh\n"
                      "{ printf '%s\\n' \"$#\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done;\n"
                      "  grep SigIgn /proc/$$/status; cut -d' ' -f6 /proc/$$/stat; } > \"$0.fifo\"\n");
    ASSERT_EQ(chmod(script.c_str(), 0755), 0);
    // The FIFO must exist before the start, or the script's redirection would create a plain file
    // and the read below would not wait for it.
    ASSERT_EQ(mkfifo((script + ".fifo").c_str(), 0600), 0);
    // An ignored signal stays ignored across exec, so the program would inherit this unless the
    // start resets it.
    signal(SIGIO, SIG_IGN);  // as after a wipe

    // Each value would change if a shell or a text conversion touched it: a space, an empty
    // argument, a command that would create the file x, a wildcard, quotes, and bytes that are not
    // valid UTF-8.
    const std::vector<std::string> arguments = {dir / "my book.epub",      "", "$(touch " + dir / "x)", "*", "a\"b'c",
                                                "caf\xC3\xA9 \xFF\xFE.css"};
    ASSERT_TRUE(StartDetached(script, arguments));
    std::istringstream lines(ReadFile(script + ".fifo"));
    std::string line;
    std::getline(lines, line);
    EXPECT_EQ(line, std::to_string(arguments.size()));
    for (const std::string& argument : arguments) {
        std::getline(lines, line);
        // The brackets make the empty argument visible, as [].
        EXPECT_EQ(line, "[" + argument + "]");
    }
    EXPECT_FALSE(StatEntry(dir / "x").found);

    std::getline(lines, line);
    // Skips the label, none of whose characters is a lower-case hex digit, then reads the mask.
    // Signal n has bit n - 1: where SIGIO is 29, that is bit 28.
    const unsigned long long ignored = std::stoull(line.substr(line.find_first_not_of("SigIgn:\t ")), nullptr, 16);
    EXPECT_EQ(ignored & (1ull << (SIGIO - 1)), 0u) << line;
    std::getline(lines, line);
    // Field 6 of the stat line is the session id; a detached program has one other than the
    // test's.
    EXPECT_NE(std::stol(line), static_cast<long>(getsid(0)));
    signal(SIGIO, SIG_DFL);
}

TEST(StartDetached, FailuresToStartAreSeen)
{
    TTempDir dir;
    WriteFile(dir / "not-executable", "#!/bin/sh\n");
    ASSERT_EQ(chmod((dir / "not-executable").c_str(), 0644), 0);
    for (const std::string& program :
         {dir / "missing", dir / "not-executable", dir.Path(), std::string("quorl-no-such-program")}) {
        // Cleared first, so that a value found afterwards was set during this call.
        errno = 0;
        EXPECT_FALSE(StartDetached(program, {})) << program;
        EXPECT_NE(errno, 0) << program;
    }
    // A bare name: it has to be looked up in PATH.
    EXPECT_TRUE(StartDetached("true", {}));
}

}  // namespace
