// ZipFolder on several workers: the book, the writes that make it and the
// count of bytes done are those of one worker, whatever the job count.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>

#include "pack_fixture.h"
#include "support/faults.h"
#include "support/noise.h"
#include "zip/zipfile.h"

using namespace TestSupport;

TEST_F(PackTest, EveryJobCountWritesTheSameBookInTheSameWrites)
{
    // A first file larger than the bytes that may wait for the writer, then
    // more than those bytes in files that other workers make meanwhile (they
    // wait for room), an empty file and many small ones.
    const std::size_t limit = TZipFile::kWaitingLimit;
    std::vector<std::pair<std::string, std::string>> files = {
        {"OEBPS/a-large.bin", Noise(limit + limit / 8, 1)},
        {"OEBPS/empty.css", ""},
    };
    for (int i = 0; i < 3; ++i)
        files.push_back({"OEBPS/c-image" + std::to_string(i) + ".jpg", Noise(limit / 3 + 1000 * i, 2 + i)});
    for (int i = 0; i < 40; ++i)
        files.push_back({"OEBPS/Text/ch" + std::to_string(i) + ".xhtml",
                         std::string(50 * i, "<p>a line of the chapter</p>\n"[i % 28])});
    Make(files);

    std::string oneJobBook;
    std::vector<Platform::TFaultPoint> oneJobWrites;
    for (const unsigned jobs : {1u, 0u, 2u, 8u}) {  // 0: the default count
        SCOPED_TRACE("jobs " + std::to_string(jobs));
        TProgress progress;
        std::vector<int> percents;
        progress.OnPercent = [&](int percent) { percents.push_back(percent); };
        TPackOptions options = WithMimeType(kMime);
        options.Work = {jobs, &progress};
        std::string reason;
        std::vector<Platform::TFaultPoint> writes;
        {
            const TFaultScope watch;
            ASSERT_TRUE(ZipFolder(work.Path(), book(), &reason, nullptr, options)) << reason;
            writes = watch.Points();
        }
        const std::string written = ReadFile(book());
        if (jobs == 1) {
            oneJobBook = written;
            oneJobWrites = writes;
            std::map<std::string, std::string> expected = ReadTree(work.Path());
            expected["mimetype"] = kMime;
            EXPECT_TRUE(Unpacked(book()) == expected) << "the book does not hold the folder";
        } else {
            EXPECT_TRUE(written == oneJobBook) << "the book differs from the one-job book";
            EXPECT_EQ(writes, oneJobWrites);
        }
        EXPECT_EQ(progress.Percent(), 100);
        ASSERT_FALSE(percents.empty());
        EXPECT_EQ(percents.back(), 100);
        EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()) &&
                    std::adjacent_find(percents.begin(), percents.end()) == percents.end());
    }
}
