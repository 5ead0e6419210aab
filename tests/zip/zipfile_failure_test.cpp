// Entries that fail, and what the writer leaves behind then.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>

#include "platform/platform.h"
#include "support/faults.h"
#include "support/noise.h"
#include "support/tempdir.h"
#include "support/zipcheck.h"
#include "zip/zipfile.h"

using namespace TestSupport;

namespace {

const char kChanged[] = "changed while it was being read";

}  // namespace

TEST(ZipFileFailure, ASourceThatCannotBeReadFailsItsEntryOnly)
{
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        std::string reason;
    };
    const Case cases[] = {
        {"missing", [](const std::string&) {}, "No such file or directory"},
        {"dangling", [](const std::string& p) { ASSERT_EQ(symlink("nowhere", p.c_str()), 0); },
         "No such file or directory"},
        {"folder", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0700), 0); }, "not a regular file"},
        {"fifo", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0600), 0); }, "not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TTempDir dir;
        const std::string bad = dir / c.name;
        c.make(bad);
        WriteFile(dir / "good.txt", "good");
        TZipFile zip;
        ASSERT_TRUE(zip.CreateArchive(dir / "book.epub"));
        EXPECT_FALSE(zip.AddFile(bad, "bad.txt"));
        EXPECT_TRUE(zip.AddFile(dir / "good.txt", "good.txt"));
        EXPECT_TRUE(zip.Finish());  // the end was written; the archive is still not kept
        EXPECT_EQ(zip.FailureReason(), bad + ": " + c.reason);
        EXPECT_FALSE(Platform::StatEntry(dir / "book.epub").found);
    }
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
    const Case cases[] = {
        {"grows", [](const std::string& p) { WriteFile(p, Noise(kSourceSize + 1, 2)); }},
        {"shrinks", [](const std::string& p) { ASSERT_EQ(truncate(p.c_str(), 20000), 0); }},
        {"is emptied", [](const std::string& p) { ASSERT_EQ(truncate(p.c_str(), 0), 0); }},
        {"is rewritten in place",
         [](const std::string& p) {
             const timespec times[2] = {{0, UTIME_OMIT}, {1234567890, 5}};
             ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
         }},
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
                TFaultScope faults(-1, 0, [&](Platform::TFaultPoint) {
                    if (!std::exchange(changed, true))
                        c.change(source);
                });
                EXPECT_FALSE(zip.AddFile(source, "source.xhtml"));
            }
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
    ASSERT_EQ(truncate(big.c_str(), 0x80000000LL), 0);  // sparse: costs no disk
    TZipFile zip;
    ASSERT_TRUE(zip.CreateArchive(dir / "book.epub"));
    EXPECT_FALSE(zip.AddFile(big, "big.bin"));
    EXPECT_EQ(zip.FailureReason(), big + ": File too large");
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
    for (int i = 0; i < 65535; ++i)
        ASSERT_TRUE(zip.AddFile(dir / "empty", std::to_string(i))) << i;
    EXPECT_FALSE(zip.AddFile(dir / "empty", "one more"));
    EXPECT_EQ(zip.FailureReason(), dir / "empty" + ": more files than a book can hold (65,535)");
    EXPECT_TRUE(zip.Finish());
    EXPECT_FALSE(Platform::StatEntry(dir / "book.epub").found);
}
