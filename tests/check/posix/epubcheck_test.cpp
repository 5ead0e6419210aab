#include <gtest/gtest.h>

#include "../crafted_books.h"
#include "support/tempdir.h"
#include "support/zipcheck.h"

namespace {

// EPUBCheck, an independent reader, finds in each crafted book the fault the
// checks report, by its code, and accepts the good one.
TEST(CraftedBooks, EpubcheckFindsTheSameCodes)
{
    const TestSupport::TTempDir dir;
    for (const CheckTest::TCraftedBook& book : CheckTest::CraftedBooks()) {
        if (!book.EpubcheckHasTheCode)
            continue;
        const std::string path = dir / (book.Name + ".epub");
        TestSupport::WriteFile(path, CheckTest::BuildBook(book));
        if (book.Expected.empty()) {
            TestSupport::ExpectEpubcheckAccepts(path);
            continue;
        }
        const TestSupport::TRun run = TestSupport::RunEpubcheck(path);
        EXPECT_NE((run.out + run.err).find("(" + book.Expected[0].Code + ")"), std::string::npos) << book.Name << ":\n"
                                                                                                  << run.out << run.err;
    }
}

}  // namespace
