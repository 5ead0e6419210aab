// Extraction from a book that another program shrinks while it is mapped:
// only Linux lets it, Windows keeps an open book whole.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <functional>

#include "../unzip_fixture.h"

namespace {

Platform::TError VanishedPages(Platform::TFaultPoint point, std::size_t& count)
{
    if (point != Platform::TFaultPoint::Write)
        return {};
    count = 0;
    return Platform::TError{EFAULT};
}

// A stored entry is written straight from the mapped book; when the book
// shrank under the mapping the kernel answers EFAULT, and the book is refused.
TEST_F(Unzip, RefusesABookThatShrankUnderAStoredWrite)
{
    TZipBuilder zip;
    zip.Stored("ch.xhtml", Chapter());
    Platform::SetFaultHook(VanishedPages);
    const std::string result = Run(zip.Build());
    Platform::SetFaultHook(nullptr);
    EXPECT_EQ(result, "It shrank while it was read.");
}

// The book that ShrinkBookOnce cuts to 4 KiB before the first write of an
// extraction on one job: another program shrinking the book while it is
// mapped.
std::string shrinkingBook;

Platform::TError ShrinkBookOnce(Platform::TFaultPoint point, std::size_t&)
{
    if (point == Platform::TFaultPoint::Write && !shrinkingBook.empty()) {
        EXPECT_EQ(truncate(shrinkingBook.c_str(), 4096), 0);
        shrinkingBook.clear();
    }
    return {};
}

// A book that shrinks while it is read is refused, and the process lives:
// a stored entry that the kernel can no longer copy from the mapping, and a
// central record gone with the pages that held it.
TEST_F(Unzip, RefusesABookThatShrinksWhileItIsRead)
{
    const std::function<void(TZipBuilder&)> books[] = {
        [](TZipBuilder& z) { z.Stored("ch.xhtml", Chapter()); },
        [](TZipBuilder& z) {
            z.Deflated("cover.jpg", Incompressible(10000));
            z.Stored("b.txt", "b");
        },
    };
    for (const auto& make : books) {
        TestSupport::TTempDir fresh;
        TZipBuilder zip;
        make(zip);
        TestSupport::WriteFile(fresh / "book", zip.Build());
        const Platform::TFile book = Platform::OpenBook(fresh / "book");
        shrinkingBook = fresh / "book";
        Platform::SetFaultHook(ShrinkBookOnce);
        const TUnzipOutcome outcome = UnzipToFolder(book, fresh / "out/", {}, TJobOptions{1, nullptr});
        Platform::SetFaultHook(nullptr);
        EXPECT_EQ(outcome.Result, TUnzipResult::Failed);
        EXPECT_EQ(outcome.Reason, "It shrank while it was read.");
    }
}

}  // namespace
