// qepub unpack ended from outside half-way (Ctrl+C, kill, the terminal going
// away): the folder it was writing goes, and the process ends by the signal.
#include <gtest/gtest.h>

#include <csignal>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "../run.h"
#include "platform/platform.h"
#include "support/tempdir.h"
#include "support/zipbuilder.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// A book of many small entries: its unpacking goes on long after the first
// file is written.
std::string ManyEntriesBook()
{
    TestSupport::TZipBuilder zip;
    zip.Stored("mimetype", "application/epub+zip");
    const std::string zeros(4096, '\0');
    for (int i = 0; i < 20000; ++i)
        zip.Deflated("OEBPS/" + std::to_string(i) + ".xhtml", zeros);
    return zip.Build();
}

// Starts qepub with `arguments`, its input and output on the null device and
// the signals that end it at their default actions, whatever the test runner
// ignores.
pid_t StartQepub(const std::vector<std::string>& arguments)
{
    std::vector<std::string> words = {CliTest::Qepub()};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    for (int fd = 0; fd <= 2; ++fd)
        posix_spawn_file_actions_addopen(&actions, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t endSignals;
    sigemptyset(&endSignals);
    for (int signalNumber : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&endSignals, signalNumber);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attributes, &endSignals);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t pid = -1;
    EXPECT_EQ(posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ), 0);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

struct TEnding {
    const char* what;
    int signalNumber;
    const char* jobs;
};

void PrintTo(const TEnding& ending, std::ostream* out)
{
    *out << ending.what;
}

class TQepubUnpackEnded : public ::testing::TestWithParam<TEnding> {};

// The signal is sent once the first file is there, with most of the book
// still to come; no DIR is left and the process ends by the signal (a
// shell's status 128 + the signal: 130 after Ctrl+C).
TEST_P(TQepubUnpackEnded, LeavesNoDirAndEndsByTheSignal)
{
    const TEnding& ending = GetParam();
    TestSupport::TTempDir dir;
    const std::string book = dir / "big.epub";
    TestSupport::WriteFile(book, ManyEntriesBook());
    const std::string out = dir / "out";

    const pid_t qepub = StartQepub({"unpack", "-j", ending.jobs, book, out});
    ASSERT_GT(qepub, 0);
    int status = 0;
    while (!Platform::StatEntry(out + "/OEBPS/0.xhtml").found) {
        ASSERT_EQ(waitpid(qepub, &status, WNOHANG), 0) << "qepub ended before its first file was seen";
        std::this_thread::yield();
    }
    ASSERT_EQ(kill(qepub, ending.signalNumber), 0);
    ASSERT_EQ(waitpid(qepub, &status, 0), qepub);

    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_EQ(WTERMSIG(status), ending.signalNumber);
    EXPECT_FALSE(Platform::StatEntry(out).found);
}

INSTANTIATE_TEST_SUITE_P(Signals, TQepubUnpackEnded,
                         ::testing::Values(TEnding{"CtrlCOneJob", SIGINT, "1"}, TEnding{"CtrlCTwoJobs", SIGINT, "2"},
                                           TEnding{"TermTwoJobs", SIGTERM, "2"}, TEnding{"HangUpOneJob", SIGHUP, "1"}),
                         [](const ::testing::TestParamInfo<TEnding>& info) { return std::string(info.param.what); });

}  // namespace
