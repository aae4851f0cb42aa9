/*
 * Checks that calendar fields, seconds since 1970 and time spans convert into each other, and that
 * the runtime's time calls follow a clock the test moves by hand. Local results depend on the time
 * zone, so tests that read local fields set one up before making any time.
 */
#include "platform/base/ctime.h"

#include <gtest/gtest.h>

#include "tests/platform/base/clock_fixture.h"

namespace {

using kestrova::test::ManualClock;
using kestrova::test::TimeZone;
using kestrova::test::unix_utc;

TEST(CTime, LocalFieldsAndSecondsSince1970) {
    TimeZone tz(kestrova::test::kCentralEurope);
    const CTime winter(2024, 1, 15, 8, 30, 0);
    // Local time is one hour ahead of UTC in January and two hours ahead in July, so 8:30 becomes
    // 7:30 here and 6:30 below.
    EXPECT_EQ(winter.GetTime(), unix_utc(2024, 1, 15, 7, 30, 0));
    const CTime summer(2024, 7, 15, 8, 30, 0);
    EXPECT_EQ(summer.GetTime(), unix_utc(2024, 7, 15, 6, 30, 0));
    EXPECT_EQ(summer.GetYear(), 2024);
    EXPECT_EQ(summer.GetMonth(), 7);
    EXPECT_EQ(summer.GetDay(), 15);
    EXPECT_EQ(summer.GetHour(), 8);
    EXPECT_EQ(summer.GetMinute(), 30);
    EXPECT_EQ(summer.GetDayOfWeek(), 2);  // Monday
    EXPECT_STREQ(summer.Format("%Y-%m-%d %H:%M %Z"), "2024-07-15 08:30 CEST");
    EXPECT_STREQ(summer.FormatGmt("%H:%M"), "06:30");
}

TEST(CTime, SpansAndArithmetic) {
    const CTime a(static_cast<time_t>(1000000));
    // 86400 + 2 * 3600 + 3 * 60 + 4 = 93784 seconds. GetHours gives the part left after whole
    // days, 2, while GetTotalHours counts the day too: 24 + 2 = 26.
    const CTime b = a + CTimeSpan(1, 2, 3, 4);
    const CTimeSpan d = b - a;
    EXPECT_EQ(d.GetTotalSeconds(), 93784);
    EXPECT_EQ(d.GetDays(), 1);
    EXPECT_EQ(d.GetHours(), 2);
    EXPECT_EQ(d.GetMinutes(), 3);
    EXPECT_EQ(d.GetSeconds(), 4);
    EXPECT_EQ(d.GetTotalHours(), 26);
    EXPECT_EQ(d.GetTotalMinutes(), 1563);
    EXPECT_TRUE(a < b);
    EXPECT_EQ(b - CTimeSpan(93784), a);
}

TEST(CTime, RuntimeTimeReadsTheProgramClock) {
    TimeZone tz("UTC0");
    ManualClock clock(unix_utc(2030, 5, 6, 7, 8, 9));
    // Still within the same second, so the time is cut, not rounded up; the one millisecond added
    // at the end completes it.
    kestrova::clock::advance_ms(999);
    time_t out = 0;
    EXPECT_EQ(kestrova::crt_time(&out), unix_utc(2030, 5, 6, 7, 8, 9));
    EXPECT_EQ(out, unix_utc(2030, 5, 6, 7, 8, 9));
    EXPECT_EQ(CTime::GetCurrentTime().GetTime(), out);
    const std::tm* tm = kestrova::crt_localtime(&out);
    ASSERT_NE(tm, nullptr);
    EXPECT_EQ(tm->tm_year, 130);
    EXPECT_EQ(tm->tm_hour, 7);
    kestrova::clock::advance_ms(1);
    EXPECT_EQ(kestrova::crt_time(), out + 1);
}

}  // namespace
