// qepub pack and a name that readers refuse, which only Linux can hold.
#include <gtest/gtest.h>

#include "../cli_fixture.h"
#include "../run.h"
#include "support/tempdir.h"
#include "support/tree.h"

namespace {

using CliTest::Qepub;
using CliTest::RunProgram;
using TestSupport::TTempDir;
using TestSupport::WriteFile;

// Packs one folder twice, first with --strict and then without, to show that the same finding
// stops the first run and is only told by the second. The strict run has to come first, because
// the check that it left no book needs a folder where none was written yet.
TEST(QepubPack, TellsOfAColonInANameAndPacksUnlessStrict)
{
    TTempDir dir;
    CliTest::MakeWorkFolder(dir);
    // The package document names the file by a URL, where %3A stands for the colon that the file
    // name on disk holds.
    CliTest::WritePackage(dir, {"Text/ch1.xhtml", "Text/a%3Ab.xhtml"});
    WriteFile(dir / "work/OEBPS/Text/a:b.xhtml", "<p>b</p>");

    const CliTest::TRun strict = RunProgram({Qepub(), "pack", "--strict", "work", "book.epub"}, dir.Path());
    EXPECT_EQ(strict.status, 1);
    // A match of rfind at position 0 means that the output begins with this text.
    EXPECT_EQ(strict.err.rfind("OEBPS/Text/a:b.xhtml: ", 0), 0u) << strict.err;
    EXPECT_NE(strict.err.find("(PKG-009)\n1 error, 0 warnings\nCannot save \"book.epub\": "), std::string::npos)
        << strict.err;
    EXPECT_EQ(TestSupport::FolderNames(dir.Path()), std::vector<std::string>{"work"});

    const CliTest::TRun run = RunProgram({Qepub(), "pack", "work", "book.epub"}, dir.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err.rfind("OEBPS/Text/a:b.xhtml: ", 0), 0u) << run.err;
    EXPECT_NE(run.err.find("(PKG-009)\n1 error, 0 warnings\n"), std::string::npos) << run.err;
    const std::vector<std::string> entries = CliTest::EntryNames(dir / "book.epub");
    // The name is packed as it stands, colon included.
    EXPECT_NE(std::find(entries.begin(), entries.end(), "OEBPS/Text/a:b.xhtml"), entries.end());
}

}  // namespace
