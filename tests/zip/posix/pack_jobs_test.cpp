// ZipFolder on several workers when files cannot be packed: the first in the
// book's order is named, whichever worker met it first.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include "../pack_fixture.h"
#include "support/noise.h"

using namespace TestSupport;

TEST_F(PackTest, TheFirstFileThatCannotBePackedIsNamedAtAnyJobCount)
{
    // The large file keeps the writer busy while other workers reach the
    // second FIFO.
    Make({{"OEBPS/a.bin", Noise(3 * 1024 * 1024, 1)}, {"OEBPS/n.xhtml", "<p>n</p>"}, {"OEBPS/z.xhtml", "<p>z</p>"}});
    ASSERT_EQ(mkfifo((work / "OEBPS/m.fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((work / "OEBPS/b.fifo").c_str(), 0600), 0);
    for (const unsigned jobs : {1u, 2u, 4u}) {
        SCOPED_TRACE("jobs " + std::to_string(jobs));
        WriteFile(book(), "the old book");
        TPackOptions options = WithMimeType(kMime);
        options.Work.Jobs = jobs;
        std::string reason;
        EXPECT_FALSE(ZipFolder(work.Path(), book(), &reason, nullptr, options));
        EXPECT_EQ(reason, work / "OEBPS/b.fifo" + ": not a regular file");
        EXPECT_EQ(ReadFile(book()), "the old book");
        EXPECT_EQ(TreeNames(out.Path()), std::vector<std::string>{"book.epub"});
    }
}
