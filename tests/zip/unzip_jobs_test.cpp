// UnzipToFolder on several workers: the same tree, and the same first
// failure, whatever the job count.
#include <gtest/gtest.h>

#include <algorithm>

#include "support/tree.h"
#include "unzip_fixture.h"
#include "zip/text.h"

TEST_F(Unzip, EveryJobCountUnpacksTheSameTree)
{
    TZipBuilder zip;
    zip.Stored("mimetype", "application/epub+zip");
    zip.Stored("OEBPS/Empty/", "");
    // Sizes run from 0 bytes at i = 0 to 145,000 at i = 29, so the workers get entries of very
    // unequal length, an empty one among them.
    for (int i = 0; i < 30; ++i)
        zip.Deflated("OEBPS/Text/ch" + std::to_string(i) + ".xhtml", Chapter().substr(0, 5000 * i));
    zip.Stored("OEBPS/Images/a.jpg", Incompressible(600000));
    zip.Deflated("OEBPS/Images/b.bin", Incompressible(300000));
    // The same path comes twice with another entry between; the later one must win even when
    // different workers take the two.
    zip.Deflated("twice.txt", "the first");
    zip.Deflated("OEBPS/later.css", "p {}");
    zip.Deflated("twice.txt", "the second, which stays");
    const std::string book = zip.Build();

    Tree oneJobTree;
    for (const unsigned jobs : {1u, 2u, 8u}) {
        SCOPED_TRACE("jobs " + std::to_string(jobs));
        // Without this, files left by the run before could hide an entry that this run failed to
        // write.
        TestSupport::RemoveTree(Out());
        TProgress progress;
        std::vector<int> percents;
        progress.OnPercent = [&](int percent) { percents.push_back(percent); };
        ASSERT_EQ(Run(book, {jobs, &progress}), "unpacked");
        // The list of job counts starts with 1, so the reference tree is filled before the other
        // runs compare with it.
        if (jobs == 1) {
            oneJobTree = Result();
            EXPECT_EQ(oneJobTree.at("twice.txt"), "the second, which stays");
            EXPECT_EQ(oneJobTree.count("OEBPS/Empty/"), 1u);
        } else {
            EXPECT_TRUE(Result() == oneJobTree) << "the tree differs from the one-job tree";
        }
        ASSERT_FALSE(percents.empty());
        EXPECT_EQ(percents.back(), 100);
        // Equal neighbours pass: a percentage may be reported twice but may not fall.
        EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
    }
}

TEST_F(Unzip, DamageStopsAtTheFirstDamagedEntryAtAnyJobCount)
{
    // Entries 10 and 15 hold data that does not inflate; every entry before
    // the first is written whole, whichever worker met damage first, and the
    // reason names the first.
    TZipBuilder zip;
    for (int i = 0; i < 20; ++i) {
        TZipEntry& entry = zip.Deflated("ch" + std::to_string(100 + i) + ".xhtml", Chapter());
        // A first byte of FF sets both block type bits, a type DEFLATE reserves, so inflating
        // fails at once.
        if (i == 10 || i == 15)
            entry.rawData = std::string(3000, '\xFF');
    }
    const std::string book = zip.Build();
    const std::string reason = "The data of the entry \"ch110.xhtml\", which begins at byte " +
                               GroupedNumber(TestSupport::EntryDataAt(book, 10)) + ", is damaged.";
    for (const unsigned jobs : {1u, 2u, 8u}) {
        SCOPED_TRACE("jobs " + std::to_string(jobs));
        TestSupport::RemoveTree(Out());
        EXPECT_EQ(Run(book, {jobs, nullptr}), reason);
        // Nothing is asked of ch111 to ch119, since how far other workers got may differ from run
        // to run.
        const Tree tree = Result();
        for (int i = 0; i < 10; ++i) {
            const auto file = tree.find("ch" + std::to_string(100 + i) + ".xhtml");
            ASSERT_NE(file, tree.end()) << i;
            EXPECT_TRUE(file->second == Chapter()) << i;
        }
        // The damaged entry's file must exist and be empty; at() throws if it is absent.
        EXPECT_EQ(tree.at("ch110.xhtml"), "");
    }
}
