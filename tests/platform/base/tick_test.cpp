/*
 * Checks tick counts, wall-clock time and file-time conversion against a clock the test controls.
 * A ManualClock starts at a given UTC instant, advance_ms and Sleep move it on, and the tick and
 * time calls read from it. Tests that depend on local time set the zone as well, while the plain
 * conversions work on fixed values and need neither.
 */
#include "platform/base/tick.h"

#include <gtest/gtest.h>

#include "tests/platform/base/clock_fixture.h"

namespace {

using kestrova::test::ManualClock;
using kestrova::test::TimeZone;
using kestrova::test::unix_utc;

TEST(Tick, GetTickCountWrapsAt2To32AndDifferencesStayRight) {
    ManualClock clock(unix_utc(2024, 1, 1));
    const uint64_t now = GetTickCount64();
    // Moves to 5 ms before the next multiple of 2^32, wherever the counter stands. With now = 1000
    // the step is 4294966291, giving 4294967291, which is 0xFFFFFFFB.
    kestrova::clock::advance_ms((1ULL << 32) - now % (1ULL << 32) - 5);
    const DWORD before = GetTickCount();
    EXPECT_EQ(before, 0xFFFFFFFBu);
    // Five of the ten milliseconds reach the wrap and five go past it.
    Sleep(10);
    EXPECT_EQ(GetTickCount(), 5u);
    // Unsigned subtraction works modulo 2^32, so 5 - 0xFFFFFFFB is 10 even though the later
    // reading is the smaller number.
    EXPECT_EQ(static_cast<DWORD>(GetTickCount() - before), 10u);
    EXPECT_EQ(GetTickCount64() % (1ULL << 32), 5u);
    EXPECT_GE(GetTickCount64(), 1ULL << 32);
}

// A retry loop whose condition never holds: its sleeps move the manual clock
// on, each by its length, with no other thread moving it (a sleep that
// waited for the clock would wait here without end).
TEST(Tick, HundredRetriesOfHundredMillisecondsFinishAtOnceUnderTheManualClock) {
    ManualClock clock(unix_utc(2024, 1, 1));
    const DWORD start = GetTickCount();
    for (int tries = 0; tries < 100; ++tries) {
        Sleep(100);
        // Compares with the running total, so a sleep that moved the clock by too much or too
        // little shows at the try where it happened.
        EXPECT_EQ(GetTickCount() - start, 100u * static_cast<DWORD>(tries + 1));
    }
}

TEST(Tick, LocalAndSystemTimeFollowTheClockAndTheTimeZone) {
    TimeZone tz(kestrova::test::kCentralEurope);
    ManualClock clock(unix_utc(2024, 7, 1, 10, 0, 0));  // a Monday, summer time
    // 1234 ms carries into the seconds: both clocks should show second 1 and millisecond 234.
    kestrova::clock::advance_ms(1234);
    SYSTEMTIME local{}, utc{};
    GetLocalTime(&local);
    GetSystemTime(&utc);
    EXPECT_EQ(local.wYear, 2024);
    EXPECT_EQ(local.wMonth, 7);
    EXPECT_EQ(local.wDay, 1);
    // Summer time is UTC+2, so 10:00 UTC reads as 12:00.
    EXPECT_EQ(local.wHour, 12);
    EXPECT_EQ(local.wSecond, 1);
    EXPECT_EQ(local.wMilliseconds, 234);
    EXPECT_EQ(local.wDayOfWeek, 1);
    EXPECT_EQ(utc.wHour, 10);
    EXPECT_EQ(utc.wMilliseconds, 234);
}

TEST(Tick, FileTimesConvertBothWays) {
    // SYSTEMTIME's third field is the weekday, with Sunday as 0, and the day of the month comes
    // fourth. The file time counts 100 ns units since the start of 1601.
    struct Case {
        SYSTEMTIME st;
        uint64_t filetime;
    } cases[] = {
        {{1601, 1, 1, 1, 0, 0, 0, 0}, 0},                                           // the epoch, a Monday
        {{1970, 1, 4, 1, 0, 0, 0, 0}, 116444736000000000ULL},                      // a Thursday
        {{2000, 2, 2, 29, 23, 59, 59, 999}, 125963423999990000ULL},                // leap day, a Tuesday
    };
    for (const auto& c : cases) {
        FILETIME ft{};
        ASSERT_TRUE(SystemTimeToFileTime(&c.st, &ft));
        EXPECT_EQ(kestrova::filetime_value(ft), c.filetime) << c.st.wYear;
        SYSTEMTIME back{};
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
        EXPECT_EQ(back.wYear, c.st.wYear);
        EXPECT_EQ(back.wMonth, c.st.wMonth);
        EXPECT_EQ(back.wDay, c.st.wDay);
        EXPECT_EQ(back.wHour, c.st.wHour);
        EXPECT_EQ(back.wMilliseconds, c.st.wMilliseconds);
        // A file time carries no weekday, so this value has to be worked out from the date on the
        // way back.
        EXPECT_EQ(back.wDayOfWeek, c.st.wDayOfWeek);
    }
}

TEST(Tick, BadSystemTimesAndFileTimesAreRefused) {
    const SYSTEMTIME bad[] = {
        {1900, 2, 0, 29, 0, 0, 0, 0},   // 1900 is not a leap year
        {2001, 13, 0, 1, 0, 0, 0, 0},
        {1600, 12, 0, 31, 0, 0, 0, 0},  // before the file-time epoch
        {2001, 1, 0, 1, 24, 0, 0, 0},
    };
    for (const auto& st : bad) {
        FILETIME ft;
        EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << st.wYear << "-" << st.wMonth;
    }
    // The top bit is set, which makes the value negative when read as a signed 64-bit number.
    const FILETIME negative = kestrova::make_filetime(0x8000000000000000ULL);
    SYSTEMTIME st;
    EXPECT_FALSE(FileTimeToSystemTime(&negative, &st));
}

TEST(Tick, LocalFileTimeUsesTheBiasInForceNow) {
    TimeZone tz(kestrova::test::kCentralEurope);
    ManualClock clock(unix_utc(2024, 1, 15, 12));  // winter: UTC+1
    const FILETIME utc = kestrova::make_filetime(130000000000000000ULL);
    FILETIME local{}, back{};
    ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
    // One hour is 3600 seconds of 10,000,000 units each, and local time is ahead of UTC here.
    EXPECT_EQ(kestrova::filetime_value(local) - kestrova::filetime_value(utc), 3600ULL * 10000000);
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
    EXPECT_EQ(kestrova::filetime_value(back), kestrova::filetime_value(utc));
}

}  // namespace
