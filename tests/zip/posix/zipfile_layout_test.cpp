// What TZipFile writes of what only Linux has: file modes, and an empty
// archive as Python reads it.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include "support/process.h"
#include "support/tempdir.h"
#include "support/zipcheck.h"
#include "zip/dostime.h"
#include "zip/zipfile.h"

using namespace TestSupport;

TEST(ZipFileLayout, StampAndAttributesComeFromTheSource)
{
    TTempDir dir;
    struct Case {
        std::uint32_t mode;
        std::int64_t mtime;
    };
    // 2001-09-09 and 1970 (before the DOS range: clamped to 1980-01-01).
    const Case cases[] = {{0644, 1000000000}, {0444, 1000000000}, {0600, 0}};
    TZipFile zip;
    ASSERT_TRUE(zip.CreateArchive(dir / "out.zip"));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::string path = dir / ("source" + std::to_string(i));
        WriteFile(path, "x");
        // The mode is set after the write, as 0444 would bar an ordinary user from opening the
        // file for writing. The times come last because a write would renew them.
        ASSERT_EQ(chmod(path.c_str(), cases[i].mode), 0);
        const timespec times[2] = {{cases[i].mtime, 0}, {cases[i].mtime, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
        ASSERT_TRUE(zip.AddFile(path, "entry" + std::to_string(i)));
    }
    ASSERT_TRUE(zip.Finish());
    TZipLayout layout;
    ASSERT_TRUE(ReadZipLayout(ReadFile(dir / "out.zip"), layout));
    ASSERT_EQ(layout.entries.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const TZipRecord& r = layout.entries[i];
        SCOPED_TRACE(r.name);
        // Bit 0 of the attributes is the DOS read-only flag, set when the owner may not write:
        // 0444 gives 1, while 0644 and 0600 give 0.
        const std::uint32_t readOnly = (cases[i].mode & 0200) ? 0 : 1;
        EXPECT_EQ(r.externalAttributes, ((S_IFREG | cases[i].mode) << 16) | readOnly);
        // High byte 3 is a Unix host, so the mode in the upper 16 bits counts; low byte 0x14 is
        // 20, version 2.0 of the format.
        EXPECT_EQ(r.versionMadeBy, 0x0314);
        const TDosDateTime stamp = DosDateTimeOfFileTime(cases[i].mtime, 0);
        EXPECT_EQ(r.date, stamp.date);
        EXPECT_EQ(r.time, stamp.time);
    }
    // Year since 1980, month and day packed into one number: 0, 1 and 1 give 33.
    EXPECT_EQ(layout.entries[2].date, (0 << 9) | (1 << 5) | 1);
    EXPECT_EQ(layout.entries[2].time, 0);
}

// unzip calls an empty archive a warning; Python reads it.
TEST(ZipFileLayout, PythonReadsAnEmptyArchive)
{
    TTempDir dir;
    TZipFile zip;
    ASSERT_TRUE(zip.CreateArchive(dir / "out.zip"));
    ASSERT_TRUE(zip.Finish());
    // The status is nonzero if ZipFile raises while it reads the directory, which here has no
    // entries.
    EXPECT_EQ(RunProgram(
                  {"python3", "-c", "import sys, zipfile; zipfile.ZipFile(sys.argv[1]).testzip()", dir / "out.zip"})
                  .status,
              0);
}
