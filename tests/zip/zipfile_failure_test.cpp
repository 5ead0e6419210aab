// Entries that fail, and what the writer leaves behind then.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "platform/platform.h"
#include "support/faults.h"
#include "support/filetime.h"
#include "support/noise.h"
#include "support/tempdir.h"
#include "support/zipcheck.h"
#include "zip/zipfile.h"
#include "zipfile_failure.h"

using namespace TestSupport;

namespace {

// The writer's reason without the path; the test puts the source path and a colon before it and
// compares the whole text.
const char kChanged[] = "changed while it was being read";

}  // namespace

TEST(ZipFileFailure, ASourceThatCannotBeReadFailsItsEntryOnly)
{
    // An empty reason sends ExpectOnlyItsEntryFails to OpenFailureText for the same path, so no
    // system wording is fixed here; a folder must give the fixed text.
    const TUnreadableSource cases[] = {
        {"missing", [](const std::string&) {}, ""},  // the reason the system gives
        {"folder", [](const std::string& p) { ASSERT_TRUE(Platform::MakeFolder(p)); }, "not a regular file"},
    };
    for (const TUnreadableSource& c : cases)
        ExpectOnlyItsEntryFails(c);
}

TEST(ZipFileFailure, ASourceThatChangesWhileItIsReadFailsItsEntry)
{
    // Each change is made while the entry is written (at its first write,
    // when the output buffer first fills): the source spans several read
    // blocks and does not compress.
    constexpr std::size_t kSourceSize = 1000000;
    struct Case {
        const char* what;
        std::function<void(const std::string&)> change;
    };
    // The first three alter the size, from 1,000,000 bytes to 1,000,001, 20,000 or 0. The last
    // keeps size and bytes and moves only the modification time, so a writer that compared sizes
    // alone would fail this case.
    const Case cases[] = {
        {"grows", [](const std::string& p) { WriteFile(p, Noise(kSourceSize + 1, 2)); }},
        {"shrinks", [](const std::string& p) { std::filesystem::resize_file(std::filesystem::u8path(p), 20000); }},
        {"is emptied", [](const std::string& p) { std::filesystem::resize_file(std::filesystem::u8path(p), 0); }},
        {"is rewritten in place", [](const std::string& p) { SetModificationTime(p, 1234567890, 5); }},
    };
    for (const bool stored : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (stored ? " (stored)" : " (deflated)"));
            TTempDir dir;
            const std::string source = dir / "source.xhtml";
            WriteFile(source, Noise(kSourceSize, 1));
            WriteFile(dir / "next.txt", "next");
            TZipFile zip;
            zip.StoreOnly = stored;
            ASSERT_TRUE(zip.CreateArchive(dir / "book.epub"));
            bool changed = false;
            {
                // std::exchange returns the old value, false on the first call only, so the source
                // is changed once however often the hook runs. The inner block ends the scope
                // before next.txt is added.
                TFaultScope faults(-1, 0, [&](Platform::TFaultPoint) {
                    if (!std::exchange(changed, true))
                        c.change(source);
                });
                EXPECT_FALSE(zip.AddFile(source, "source.xhtml"));
            }
            // Proves that the hook ran, so the failed AddFile is tied to a change that really took
            // place.
            EXPECT_TRUE(changed);
            EXPECT_EQ(zip.FailureReason(), source + ": " + kChanged);
            EXPECT_TRUE(zip.AddFile(dir / "next.txt", "next.txt"));  // the archive itself is sound
            EXPECT_TRUE(zip.Finish());
            EXPECT_FALSE(Platform::StatEntry(dir / "book.epub").found);
        }
    }
}

TEST(ZipFileFailure, ASourceOf2GiBDoesNotFit)
{
    TTempDir dir;
    const std::string big = dir / "big.bin";
    WriteFile(big, "");
    // 0x80000000 is 2,147,483,648 bytes, one more than a signed 32-bit number can hold.
    std::filesystem::resize_file(std::filesystem::u8path(big), 0x80000000LL);  // sparse: costs no disk
    TZipFile zip;
    ASSERT_TRUE(zip.CreateArchive(dir / "book.epub"));
    EXPECT_FALSE(zip.AddFile(big, "big.bin"));
    EXPECT_EQ(zip.FailureReason(),
              big + ": " + Platform::ErrorText(Platform::ErrorOf(Platform::TErrorKind::FileTooLarge)));
    EXPECT_TRUE(zip.Finish());
    EXPECT_FALSE(Platform::StatEntry(dir / "book.epub").found);
}

TEST(ZipFileFailure, The65536thEntryDoesNotFit)
{
    TTempDir dir;
    WriteFile(dir / "empty", "");
    TZipFile zip;
    zip.StoreOnly = true;
    ASSERT_TRUE(zip.CreateArchive(dir / "book.epub"));
    // Entries from memory and from files count alike; memory keeps the test
    // from opening a file 65,535 times.
    ASSERT_TRUE(zip.AddFile(dir / "empty", "0"));
    const TDosDateTime time = DosDateTimeOfFileTime(1704164646, 0);  // 2024-01-02
    // Entry "0" from the file and 1 to 65,534 from memory make 65,535, the most that the 16-bit
    // entry count of a ZIP end record can hold. ASSERT ends the test at the first refusal.
    for (int i = 1; i < 65535; ++i)
        ASSERT_TRUE(zip.AddBytes(std::to_string(i), "", time)) << i;
    // The same empty file was accepted as "0", so only the count can refuse it here.
    EXPECT_FALSE(zip.AddFile(dir / "empty", "one more"));
    EXPECT_EQ(zip.FailureReason(), dir / "empty" + ": more files than a book can hold (65,535)");
    EXPECT_TRUE(zip.Finish());
    EXPECT_FALSE(Platform::StatEntry(dir / "book.epub").found);
}
