// The archive takes the place of the old file only when it is complete.
#include <gtest/gtest.h>

#include "support/tempdir.h"
#include "support/tree.h"
#include "zip/zipfile.h"

using namespace TestSupport;

TEST(ZipFileReplace, AFailedOrUnfinishedArchiveLeavesTheOldBookAsItWas)
{
    TTempDir dir;
    const std::string old = "the old book, byte for byte";
    WriteFile(dir / "book.epub", old);
    WriteFile(dir / "source.txt", "text");
    {
        TZipFile zip;  // one entry failed: the end is written, nothing replaced
        ASSERT_TRUE(zip.CreateArchive(dir / "book.epub"));
        EXPECT_FALSE(zip.AddFile(dir / "missing.txt", "a.txt"));
        EXPECT_TRUE(zip.AddFile(dir / "source.txt", "b.txt"));
        EXPECT_TRUE(zip.Finish());
    }
    EXPECT_EQ(ReadFile(dir / "book.epub"), old);
    {
        TZipFile zip;  // never finished
        ASSERT_TRUE(zip.CreateArchive(dir / "book.epub"));
        EXPECT_TRUE(zip.AddFile(dir / "source.txt", "b.txt"));
    }
    EXPECT_EQ(ReadFile(dir / "book.epub"), old);
    EXPECT_EQ(TreeNames(dir.Path()), (std::vector<std::string>{"book.epub", "source.txt"}));
}
