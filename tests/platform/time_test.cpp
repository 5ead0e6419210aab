// Setting a file's modification time from a local date and time, and
// reading it back.
#include "platform/platform.h"
#include "support/tempdir.h"

#include <gtest/gtest.h>

using namespace Platform;
using TestSupport::TTempDir;
using TestSupport::WriteFile;

namespace {

TLocalTime Time(int year, int month, int day, int hour, int minute, int second, int millisecond = 0)
{
    TLocalTime t;
    t.year = year, t.month = month, t.day = day;
    t.hour = hour, t.minute = minute, t.second = second, t.millisecond = millisecond;
    return t;
}

std::vector<int> Fields(const TLocalTime& t)
{
    return {t.year, t.month, t.day, t.hour, t.minute, t.second, t.millisecond};
}

// Each time comes back as it was set, in winter and in summer alike: both
// ways take the offset in force at that time.
TEST(Time, ALocalTimeSetIsTheLocalTimeRead)
{
    TTempDir dir;
    WriteFile(dir / "f", "x");
    TFile file = OpenBook(dir / "f");
    for (const TLocalTime& time : {Time(2024, 1, 15, 12, 0, 0), Time(2024, 7, 15, 12, 30, 59, 999),
                                   Time(1980, 1, 1, 0, 0, 0), Time(2107, 12, 31, 23, 59, 58)}) {
        ASSERT_TRUE(SetModificationTime(file, time));
        const TFileStamp stamp = StatOpenFile(file);
        EXPECT_EQ(Fields(ToLocalTime(stamp.mtimeSeconds, stamp.mtimeNanoseconds)), Fields(time));
    }
}

TEST(Time, FieldsOutsideTheCalendarAreRefused)
{
    TTempDir dir;
    WriteFile(dir / "f", "x");
    TFile file = OpenBook(dir / "f");
    ASSERT_TRUE(SetModificationTime(file, Time(2024, 2, 29, 23, 59, 59)));  // a leap day
    const TFileStamp before = StatOpenFile(file);
    for (const TLocalTime& time : {Time(2024, 13, 1, 0, 0, 0), Time(2024, 0, 1, 0, 0, 0), Time(2023, 2, 29, 0, 0, 0),
                                   Time(2024, 4, 31, 0, 0, 0), Time(2024, 1, 1, 24, 0, 0), Time(2024, 1, 1, 0, 60, 0),
                                   Time(2024, 1, 1, 0, 0, 60), Time(2024, 1, 1, 0, 0, 0, 1000)}) {
        EXPECT_FALSE(SetModificationTime(file, time)) << time.year << "-" << time.month << "-" << time.day;
        EXPECT_NE(LastError().code, 0);
    }
    EXPECT_EQ(StatOpenFile(file).mtimeSeconds, before.mtimeSeconds);
}

TEST(Time, NowHasItsFieldsInRange)
{
    const TLocalTime now = NowLocal();
    EXPECT_GE(now.year, 2024);
    EXPECT_GE(now.month, 1);
    EXPECT_LE(now.month, 12);
    EXPECT_GE(now.millisecond, 0);
    EXPECT_LT(now.millisecond, 1000);
}

}  // namespace
