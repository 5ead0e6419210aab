/*
 * Checks that local times are packed into DOS dates and times, and that both forms convert to
 * fractional day counts, with the cut to two-second steps carried over into the count.
 */
#include <gtest/gtest.h>

#include "zip/dostime.h"

TEST(DosTime, CutsToTwoSecondStepsAndClampsToTheDosRange)
{
    struct Case {
        Platform::TLocalTime t;
        std::uint16_t date, time;
    };
    // Second 59 is stored as 29 steps, which read back as 58. The year has seven bits, so 1980 +
    // 127 = 2107 is the last one, and 2108 becomes its final two-second step.
    const Case cases[] = {
        {{2024, 2, 29, 13, 45, 59, 999}, ((2024 - 1980) << 9) | (2 << 5) | 29, (13 << 11) | (45 << 5) | 29},
        {{1980, 1, 1, 0, 0, 0, 0}, (1 << 5) | 1, 0},
        {{1979, 12, 31, 23, 59, 59, 0}, (1 << 5) | 1, 0},
        {{2108, 1, 1, 0, 0, 0, 0}, (127 << 9) | (12 << 5) | 31, (23 << 11) | (59 << 5) | 29},
    };
    for (const Case& c : cases) {
        const TDosDateTime dos = ToDosDateTime(c.t);
        EXPECT_EQ(dos.date, c.date) << c.t.year;
        EXPECT_EQ(dos.time, c.time) << c.t.year;
    }
}

TEST(DosTime, DateTimeValueCountsDaysSince30December1899)
{
    EXPECT_DOUBLE_EQ(DateTimeFromLocal({1899, 12, 30, 0, 0, 0, 0}), 0.0);
    EXPECT_DOUBLE_EQ(DateTimeFromLocal({1970, 1, 1, 12, 0, 0, 0}), 25569.5);
    // 2000-01-01 is day 36526.
    EXPECT_DOUBLE_EQ(DateTimeFromDos(ToDosDateTime({2000, 1, 1, 6, 0, 3, 500})), 36526.25 + 2 / 86400.0);
}
