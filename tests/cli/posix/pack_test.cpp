// qepub pack and what only Linux has: the user's collation locale from
// LC_ALL, the QtCore module beside qepub, FIFOs, and `unzip`.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "../run.h"
#include "../cli_fixture.h"
#include "platform/platform.h"
#include "support/environment.h"
#include "support/tempdir.h"
#include "support/tree.h"
#include "support/zipcheck.h"

namespace {

using CliTest::EntryNames;
using CliTest::kOldBook;
using CliTest::MakeWorkFolder;
using CliTest::Qepub;
using CliTest::RunProgram;
using TestSupport::FolderNames;
using TestSupport::ReadFile;
using TestSupport::ReadTree;
using TestSupport::TTempDir;
using TestSupport::WriteFile;

}  // namespace

// The QtCore module that qepub loads for sorting and comparing names gives the
// window's order in the user's collation locale.
TEST(QepubPack, SortsNamesInTheUserLocale)
{
    TTempDir dir;
    MakeWorkFolder(dir);
    // The bytes C3 A9 are "é" in UTF-8. The files are made in an order that neither locale
    // expects, so the order of creation cannot pass for a sorted one.
    for (const char* name : {"work/f.css", "work/\xC3\xA9.css", "work/Z.css", "work/a.css"})
        WriteFile(dir / name, name);
    // In en_US "é" sorts as a kind of "e", between "a" and "f". In C.UTF-8 it comes last, after
    // the plain letters. "Z" follows "f" in both, where a plain comparison of bytes would put it
    // before "a".
    const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
        {"en_US.UTF-8", {"a.css", "\xC3\xA9.css", "f.css", "Z.css"}},
        {"C.UTF-8", {"a.css", "f.css", "Z.css", "\xC3\xA9.css"}},
    };
    for (const auto& [locale, expected] : cases) {
        // The program started below inherits the locale. The guard lives for one turn of the loop,
        // so each turn has its own.
        const TestSupport::TEnvironment pinned("LC_ALL", locale);
        const CliTest::TRun run = RunProgram({Qepub(), "pack", "work", "book.epub"}, dir.Path());
        EXPECT_EQ(run.status, 0) << run.err;
        TestSupport::TZipLayout layout;
        ASSERT_TRUE(TestSupport::ReadZipLayout(ReadFile(dir / "book.epub"), layout));
        std::vector<std::string> packed;
        // Only the stylesheets are compared, so the other entries of the book do not matter here.
        // The size is tested first because size() - 4 would wrap round for a shorter name.
        for (const TestSupport::TZipRecord& r : layout.entries)
            if (r.name.size() > 4 && r.name.compare(r.name.size() - 4, 4, ".css") == 0)
                packed.push_back(r.name);
        EXPECT_EQ(packed, expected) << locale;
    }
}

// Unpacking needs nothing beside qepub; packing without its QtCore module
// fails and says why, and the old book stays.
TEST(QepubPack, AQepubWithoutItsModuleStillUnpacksAndRefusesToPack)
{
    TTempDir dir;
    MakeWorkFolder(dir);
    // The program is copied alone into a folder that has no module, which is what makes its
    // packing fail below.
    WriteFile(dir / "lone-qepub", ReadFile(Qepub()));
    // The copy is written as plain data, so it needs the execute bits before it can be started.
    ASSERT_EQ(chmod((dir / "lone-qepub").c_str(), 0755), 0);
    // The complete qepub makes the book for the lone one to unpack, as the lone one cannot make
    // it.
    ASSERT_EQ(RunProgram({Qepub(), "pack", "work", "new.epub"}, dir.Path()).status, 0);

    const CliTest::TRun unpack = RunProgram({dir / "lone-qepub", "unpack", "new.epub", "back"}, dir.Path());
    EXPECT_EQ(unpack.status, 0) << unpack.err;
    EXPECT_EQ(ReadTree(dir / "back"), ReadTree(dir / "work"));

    WriteFile(dir / "book.epub", kOldBook);
    const CliTest::TRun pack = RunProgram({dir / "lone-qepub", "pack", "work", "book.epub"}, dir.Path());
    EXPECT_EQ(pack.status, 1);
    // Only the beginning and the module's path are checked; the words in between are left open.
    EXPECT_EQ(pack.err.rfind("Cannot load the QtCore module: ", 0), 0u) << pack.err;
    // The module is looked for in the folder of the copy, not in that of the qepub it was copied
    // from.
    EXPECT_NE(pack.err.find(dir / "qepub_qtcore.so"), std::string::npos) << pack.err;
    EXPECT_EQ(ReadFile(dir / "book.epub"), kOldBook);
    EXPECT_EQ(FolderNames(dir.Path()),
              (std::vector<std::string>{"back", "book.epub", "lone-qepub", "new.epub", "work"}));
}

TEST(QepubPack, AFailedSaveSaysWhyAndKeepsTheOldBook)
{
    TTempDir dir;
    MakeWorkFolder(dir);
    // A plain open of a FIFO for reading waits until someone opens it for writing, and nobody does
    // here. The packing therefore has to see what it is without waiting on it.
    ASSERT_EQ(mkfifo((dir / "work/OEBPS/pipe").c_str(), 0600), 0);
    WriteFile(dir / "book.epub", kOldBook);
    // Full paths this time, so the message below must show them in full, both for the book and for
    // the file at fault.
    const CliTest::TRun run = RunProgram({Qepub(), "pack", dir / "work", dir / "book.epub"});
    EXPECT_EQ(run.status, 1);
    // "/" binds tighter than "+", so each path is joined before the message is put together.
    EXPECT_EQ(run.err,
              "Cannot save \"" + dir / "book.epub" + "\": " + dir / "work/OEBPS/pipe" + ": not a regular file.\n");
    EXPECT_EQ(ReadFile(dir / "book.epub"), kOldBook);
    EXPECT_EQ(FolderNames(dir.Path()), (std::vector<std::string>{"book.epub", "work"}));
    // The folder being packed is left alone as well: the FIFO is still there and nothing was
    // added.
    EXPECT_EQ(FolderNames(dir / "work/OEBPS"), (std::vector<std::string>{"Text", "content.opf", "pipe"}));
}

// A folder that unzip made holds the book's "mimetype" file: packed back, the
// book has one "mimetype" entry, the stored one, first.
TEST(QepubPack, AFolderThatUnzipMadeGivesOneMimeTypeEntry)
{
    TTempDir dir;
    MakeWorkFolder(dir);
    ASSERT_EQ(RunProgram({Qepub(), "pack", "work", "first.epub"}, dir.Path()).status, 0);
    const CliTest::TRun unzip = RunProgram({"unzip", "-q", "first.epub", "-d", "unzipped"}, dir.Path());
    ASSERT_EQ(unzip.status, 0) << unzip.err;
    // The case rests on this file: without it the second packing would be the same as the first.
    ASSERT_EQ(ReadFile(dir / "unzipped/mimetype"), "application/epub+zip");

    const CliTest::TRun run = RunProgram({Qepub(), "pack", "unzipped", "again.epub"}, dir.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    // The "mimetype" file is not reported as left out, although no entry of its own is made for
    // it.
    EXPECT_EQ(run.out + run.err, "");
    EXPECT_EQ(EntryNames(dir / "again.epub"), (std::vector<std::string>{"mimetype", "META-INF/container.xml",
                                                                        "OEBPS/content.opf", "OEBPS/Text/ch1.xhtml"}));
    TestSupport::TZipLayout layout;
    ASSERT_TRUE(TestSupport::ReadZipLayout(ReadFile(dir / "again.epub"), layout));
    ASSERT_FALSE(layout.entries.empty());
    EXPECT_EQ(layout.entries[0].method, 0);
    // The data of a stored entry is its content, so it can be compared with the plain text.
    EXPECT_EQ(layout.entries[0].data, "application/epub+zip");
    TestSupport::ExpectReadersAccept(dir / "again.epub");
    EXPECT_EQ(ReadFile(dir / "unzipped/mimetype"), "application/epub+zip");  // left where it was
}
