// A folder of the work folder that the user cannot read: a save must not
// leave its files out of the book without a word.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "app/core/save_epub.h"
#include "child_process.h"
#include "support/tempdir.h"
#include "zip/files.h"

TEST(UnreadableWorkFolder, ASubfolderThatCannotBeListedFailsTheSaveAndKeepsTheOldBook)
{
    std::string whyNot;
    const std::string reachable = TestSupport::PlaceOthersCanReach(whyNot);
    if (reachable.empty())
        GTEST_SKIP() << whyNot;
    TestSupport::TTempDir root(reachable);
    const std::string work = root / "work/", book = root / "book.epub";
    ForceFolders(work + "OEBPS/Locked/");
    TestSupport::WriteFile(work + "OEBPS/content.opf", "<package/>");
    TestSupport::WriteFile(work + "OEBPS/Locked/ch1.xhtml", "<p>edited</p>");
    TestSupport::WriteFile(book, "the old book");
    // Everything belongs to the unprivileged user but the locked folder.
    for (const std::string& path : {root.Path(), work, work + "OEBPS/", book, work + "OEBPS/content.opf"})
        ASSERT_EQ(lchown(path.c_str(), 65534, 65534), 0) << path;
    ASSERT_EQ(chmod((work + "OEBPS/Locked").c_str(), 0700), 0);
    setenv("TMPDIR", root.Path().c_str(), 1);

    Hardening::TChildOptions options;
    options.asNobody = true;
    const Hardening::TChildResult child = Hardening::RunInChild(
        [&] {
            std::string reason;
            return PackEpub(work, book, reason) ? std::string("saved") : reason;
        },
        options);
    ASSERT_TRUE(child.Finished()) << child.How();
    EXPECT_EQ(child.report, work + "OEBPS/Locked/: Permission denied");
    EXPECT_EQ(TestSupport::ReadFile(book), "the old book");
}
