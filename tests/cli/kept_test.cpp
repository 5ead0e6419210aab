// qepub kept [--discard FOLDER], run as a program on records that windows
// left behind.
#include "../app/core/kept_edits_fixture.h"
#include "run.h"

namespace {

using CliTest::Qepub;
using CliTest::RunProgram;

// Takes one recorded work folder through the kept command: it is listed, a discard of another
// folder is refused, and then the folder itself is discarded. The steps build on each other, since
// the refused discard must leave ch1.xhtml there for the last one to remove.
TEST_F(KeptFoldersTest, QepubKeptListsTheFolderAndDiscardsItOnlyByItsName)
{
    LeaveRecord(workFolder);
    const CliTest::TRun listed = RunProgram({Qepub(), "kept"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    const std::string expected = Platform::PathForOutside(book) + "\t" + Platform::PathForOutside(workFolder) + "\t";
    EXPECT_EQ(listed.out.compare(0, expected.size(), expected), 0) << listed.out;
    // The tail is 9 bytes: a tab, the 7 letters of "changed" and a newline.
    EXPECT_EQ(listed.out.substr(listed.out.size() - 9), "\tchanged\n");

    const CliTest::TRun other = RunProgram({Qepub(), "kept", "--discard", home / "Documents/"});
    EXPECT_EQ(other.status, 1);
    EXPECT_NE(other.err.find("Cannot discard"), std::string::npos) << other.err;
    EXPECT_TRUE(Platform::StatEntry(workFolder + "ch1.xhtml").found);

    const CliTest::TRun discarded = RunProgram({Qepub(), "kept", "--discard", workFolder});
    EXPECT_EQ(discarded.status, 0) << discarded.err;
    EXPECT_FALSE(Platform::StatEntry(workFolder).found);
    EXPECT_EQ(RunProgram({Qepub(), "kept"}).out, "");
    // A wrong command line ends with 2, a refused discard with 1.
    EXPECT_EQ(RunProgram({Qepub(), "pack", "--discard", "a", "b"}).status, 2);
}

}  // namespace
