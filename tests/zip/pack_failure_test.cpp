// ZipFolder when a save goes wrong: the old book stays, nothing is left over,
// and the reason names what failed.
#include <gtest/gtest.h>

#include <algorithm>

#include "pack_fixture.h"
#include "platform/platform.h"
#include "support/faults.h"
#include "support/noise.h"

using namespace TestSupport;
using Platform::TFaultPoint;

namespace {

const char kOldBook[] = "the old book, which must survive";

std::string Pattern(std::size_t size)
{
    std::string bytes(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * i + i / 7) % 251);
    return bytes;
}

}  // namespace

TEST_F(PackTest, EveryFailingWriteFlushOrRenameKeepsTheOldBookOrLeavesACompleteNewOne)
{
    Make({{"META-INF/container.xml", "<container/>"},
          {"OEBPS/big.bin", Pattern(700000)},  // several output buffers
          {"OEBPS/ch1.xhtml", "<p>one</p>"}});
    const auto workTree = ReadTree(work.Path());
    auto save = [&](int failAt, std::string& reason, std::vector<TFaultPoint>* points, bool& replaced) {
        WriteFile(book(), kOldBook);
        TFaultScope faults(failAt, kDiskFull);
        const bool packed = ZipFolder(work.Path(), book(), &reason, &replaced, WithMimeType(kMime));
        if (points)
            *points = faults.Points();
        return packed;
    };

    std::vector<TFaultPoint> points;
    std::string reason;
    bool replaced = false;
    ASSERT_TRUE(save(-1, reason, &points, replaced));
    EXPECT_TRUE(replaced);
    // The archive is flushed, renamed into place and its folder flushed, last.
    ASSERT_GE(points.size(), 4u);
    const std::size_t rename = points.size() - 2;
    EXPECT_EQ(points[rename - 1], TFaultPoint::Flush);
    EXPECT_EQ(points[rename], TFaultPoint::Rename);
    EXPECT_EQ(points[rename + 1], TFaultPoint::Flush);
    EXPECT_EQ(std::count(points.begin(), points.end(), TFaultPoint::Write),
              static_cast<std::ptrdiff_t>(points.size() - 3));

    for (std::size_t failAt = 0; failAt < points.size(); ++failAt) {
        SCOPED_TRACE("point " + std::to_string(failAt));
        reason.clear();
        EXPECT_FALSE(save(static_cast<int>(failAt), reason, nullptr, replaced));
        EXPECT_NE(reason.find(Platform::ErrorText(Platform::TError{kDiskFull})), std::string::npos) << reason;
        EXPECT_EQ(replaced, failAt > rename);
        if (failAt <= rename) {
            EXPECT_EQ(ReadFile(book()), kOldBook);
        } else {
            // Only the folder's flush failed: the new book is in place, whole.
            ExpectReadersAccept(book());
        }
        EXPECT_EQ(TreeNames(out.Path()), std::vector<std::string>{"book.epub"});
        EXPECT_EQ(ReadTree(work.Path()), workTree);
        EXPECT_TRUE(ReadTree(temp.Path()).empty());
    }
}

TEST_F(PackTest, AFileRemovedAfterTheListingFailsTheSave)
{
    Make({{"OEBPS/a.xhtml", Noise(700000, 1)}, {"OEBPS/z.xhtml", "<p>z</p>"}});
    WriteFile(book(), kOldBook);
    std::string reason;
    {
        // Point 0 is the first write of the archive, when the output buffer
        // fills within a.xhtml; one job, so z.xhtml is not opened before.
        TFaultScope faults(-1, 0, [&, seen = 0](TFaultPoint) mutable {
            if (seen++ == 0)
                RemoveTree(work / "OEBPS/z.xhtml");
        });
        TPackOptions oneJob;
        oneJob.Work.Jobs = 1;
        EXPECT_FALSE(ZipFolder(work.Path(), book(), &reason, nullptr, WithMimeType(kMime, oneJob)));
    }
    EXPECT_EQ(reason, work / "OEBPS/z.xhtml" + ": " + OpenFailureText(work / "OEBPS/z.xhtml"));
    EXPECT_EQ(ReadFile(book()), kOldBook);
    EXPECT_EQ(TreeNames(out.Path()), std::vector<std::string>{"book.epub"});
}

TEST_F(PackTest, ABookWhoseFolderRefusesTheNewFileIsNotSaved)
{
    Make({{"OEBPS/ch1.xhtml", "<p>one</p>"}});
    std::string reason;
    EXPECT_FALSE(ZipFolder(work.Path(), out / "missing/book.epub", &reason, nullptr, WithMimeType(kMime)));
    EXPECT_EQ(reason, OpenFailureText(out / "missing/book.epub"));
    EXPECT_TRUE(ReadTree(out.Path()).empty());
}
