// qepub pack DIR BOOK, run as a program: what it writes, what it refuses and
// what it says when a save fails.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "run.h"
#include "support/environment.h"
#include "support/tempdir.h"
#include "support/tree.h"
#include "support/zipcheck.h"

namespace {

using CliTest::Qepub;
using CliTest::RunProgram;
using TestSupport::ReadFile;
using TestSupport::ReadTree;
using TestSupport::TTempDir;
using TestSupport::WriteFile;
using Tree = std::map<std::string, std::string>;

const char kOldBook[] = "the old book";

// Makes the folder `dir`/work with a few files of a book.
void MakeWorkFolder(const TTempDir& dir)
{
    for (const char* folder : {"work", "work/META-INF", "work/OEBPS", "work/OEBPS/Text"})
        ASSERT_TRUE(Platform::MakeFolder(dir / folder));
    WriteFile(dir / "work/META-INF/container.xml", "<container/>");
    WriteFile(dir / "work/OEBPS/content.opf", "<package/>");
    WriteFile(dir / "work/OEBPS/Text/ch1.xhtml", "<p>one</p>");
}

// The names in a folder, sorted; nothing below it is read (a FIFO would block).
std::vector<std::string> Names(const std::string& folder)
{
    std::vector<Platform::TFolderEntry> entries;
    EXPECT_TRUE(Platform::ReadFolder(folder, entries)) << folder;
    std::vector<std::string> names;
    for (const Platform::TFolderEntry& entry : entries)
        names.push_back(entry.name);
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(QepubPack, PacksTheFolderAsTheWindowSavesAndUnpacksBackTheSame)
{
    TTempDir dir;
    MakeWorkFolder(dir);
    WriteFile(dir / "book.epub", kOldBook);
    const CliTest::TRun run = RunProgram({Qepub(), "pack", "work", "book.epub"}, dir.Path());
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out + run.err, "");

    TestSupport::TZipLayout layout;
    ASSERT_TRUE(TestSupport::ReadZipLayout(ReadFile(dir / "book.epub"), layout));
    std::vector<std::string> names;
    for (const TestSupport::TZipRecord& r : layout.entries)
        names.push_back(r.name);
    EXPECT_EQ(names, (std::vector<std::string>{"mimetype", "META-INF/container.xml", "OEBPS/content.opf",
                                               "OEBPS/Text/ch1.xhtml"}));
    ASSERT_FALSE(layout.entries.empty());
    EXPECT_EQ(layout.entries[0].method, 0);
    TestSupport::ExpectReadersAccept(dir / "book.epub");

    const CliTest::TRun back = RunProgram({Qepub(), "unpack", "book.epub", "back"}, dir.Path());
    EXPECT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(ReadTree(dir / "back"), ReadTree(dir / "work"));
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"back", "book.epub", "work"}));  // nothing beside it
}

// The QtCore module that qepub loads for sorting and comparing names gives the
// window's order in the user's collation locale.
TEST(QepubPack, SortsNamesInTheUserLocale)
{
    TTempDir dir;
    MakeWorkFolder(dir);
    for (const char* name : {"work/f.css", "work/\xC3\xA9.css", "work/Z.css", "work/a.css"})
        WriteFile(dir / name, name);
    const std::vector<std::pair<const char*, std::vector<std::string>>> cases = {
        {"en_US.UTF-8", {"a.css", "\xC3\xA9.css", "f.css", "Z.css"}},
        {"C.UTF-8", {"a.css", "f.css", "Z.css", "\xC3\xA9.css"}},
    };
    for (const auto& [locale, expected] : cases) {
        const TestSupport::TEnvironment pinned("LC_ALL", locale);
        const CliTest::TRun run = RunProgram({Qepub(), "pack", "work", "book.epub"}, dir.Path());
        EXPECT_EQ(run.status, 0) << run.err;
        TestSupport::TZipLayout layout;
        ASSERT_TRUE(TestSupport::ReadZipLayout(ReadFile(dir / "book.epub"), layout));
        std::vector<std::string> packed;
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
    WriteFile(dir / "lone-qepub", ReadFile(Qepub()));
    ASSERT_EQ(chmod((dir / "lone-qepub").c_str(), 0755), 0);
    ASSERT_EQ(RunProgram({Qepub(), "pack", "work", "new.epub"}, dir.Path()).status, 0);

    const CliTest::TRun unpack = RunProgram({dir / "lone-qepub", "unpack", "new.epub", "back"}, dir.Path());
    EXPECT_EQ(unpack.status, 0) << unpack.err;
    EXPECT_EQ(ReadTree(dir / "back"), ReadTree(dir / "work"));

    WriteFile(dir / "book.epub", kOldBook);
    const CliTest::TRun pack = RunProgram({dir / "lone-qepub", "pack", "work", "book.epub"}, dir.Path());
    EXPECT_EQ(pack.status, 1);
    EXPECT_EQ(pack.err.rfind("Cannot load the QtCore module: ", 0), 0u) << pack.err;
    EXPECT_NE(pack.err.find(dir / "qepub_qtcore.so"), std::string::npos) << pack.err;
    EXPECT_EQ(ReadFile(dir / "book.epub"), kOldBook);
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"back", "book.epub", "lone-qepub", "new.epub", "work"}));
}

TEST(QepubPack, RefusesAFolderThatIsNotThere)
{
    TTempDir dir;
    WriteFile(dir / "file", "not a folder");
    const Tree cases = {{"missing", "No such file or directory"}, {"file", "Not a directory"}};
    for (const auto& [folder, reason] : cases) {
        const CliTest::TRun run = RunProgram({Qepub(), "pack", folder, "book.epub"}, dir.Path());
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "Cannot save \"book.epub\": " + folder + ": " + reason + ".\n");
        EXPECT_FALSE(Platform::PathExists(dir / "book.epub"));
    }
}

TEST(QepubPack, AFailedSaveSaysWhyAndKeepsTheOldBook)
{
    TTempDir dir;
    MakeWorkFolder(dir);
    ASSERT_EQ(mkfifo((dir / "work/OEBPS/pipe").c_str(), 0600), 0);
    WriteFile(dir / "book.epub", kOldBook);
    const CliTest::TRun run = RunProgram({Qepub(), "pack", dir / "work", dir / "book.epub"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, "Cannot save \"" + dir / "book.epub" + "\": " + dir / "work/OEBPS/pipe" +
                           ": not a regular file.\n");
    EXPECT_EQ(ReadFile(dir / "book.epub"), kOldBook);
    EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"book.epub", "work"}));
    EXPECT_EQ(Names(dir / "work/OEBPS"), (std::vector<std::string>{"Text", "content.opf", "pipe"}));
}

TEST(QepubPack, WrongCommandLines)
{
    const CliTest::TRun help = RunProgram({Qepub(), "--help"});
    EXPECT_NE(help.out.find("qepub pack DIR BOOK"), std::string::npos) << help.out;
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"pack"}, {"pack", "dir"}, {"pack", "dir", "book", "more"}}) {
        std::vector<std::string> argv = {Qepub()};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        const CliTest::TRun run = RunProgram(argv);
        EXPECT_EQ(run.status, 2) << arguments.size();
        EXPECT_NE(run.err.find("pack takes DIR BOOK"), std::string::npos) << run.err;
    }
}
