/*
 * Checks a date class that stores a moment as a double: whole days from a base day, plus the time
 * of day as a fraction. Dates go to calendar fields and back, then through range checks, span
 * arithmetic, formatting and the current time. Before the base day the fraction still counts
 * forward, so the stored numbers there do not run in time order, and several cases sit on that
 * boundary. The current-time test sets both a manual clock and a time zone, so its expected hours
 * do not depend on the machine.
 */
#include "platform/base/ole_date_time.h"

#include <gtest/gtest.h>

#include "tests/platform/base/clock_fixture.h"

namespace {

using kestrova::test::ManualClock;
using kestrova::test::TimeZone;
using kestrova::test::unix_utc;

// One moment in both forms. The table is read in both directions, so a row must hold the exact
// double that the fields convert back to; -0.5 could not be a row, because noon on the base day is
// also 0.5.
struct DateCase {
    DATE date;
    int y, mo, d, h, mi, s;
    int day_of_week;  // 1 = Sunday
};

// Day counts from 1899-12-30: 1900-01-01 is day 2, 1900 has no 29 February
// (day 60 is 28 February, 61 is 1 March); 2000 has one (day 36585).
const DateCase kExactDates[] = {
    {0.0, 1899, 12, 30, 0, 0, 0, 7},
    {1.0, 1899, 12, 31, 0, 0, 0, 1},
    {2.0, 1900, 1, 1, 0, 0, 0, 2},
    {0.5, 1899, 12, 30, 12, 0, 0, 7},
    {60.0, 1900, 2, 28, 0, 0, 0, 4},
    {61.0, 1900, 3, 1, 0, 0, 0, 5},
    {36526.0, 2000, 1, 1, 0, 0, 0, 7},
    {36585.0, 2000, 2, 29, 0, 0, 0, 3},
    {36586.0, 2000, 3, 1, 0, 0, 0, 4},
    {45000.75, 2023, 3, 15, 18, 0, 0, 4},
    // Before the base day the fraction is still the time of day.
    {-1.0, 1899, 12, 29, 0, 0, 0, 6},
    {-1.25, 1899, 12, 29, 6, 0, 0, 6},
    {-1.75, 1899, 12, 29, 18, 0, 0, 6},
    {-365.5, 1898, 12, 30, 12, 0, 0, 6},
    {-657434.0, 100, 1, 1, 0, 0, 0, 6},
    {2958465.0, 9999, 12, 31, 0, 0, 0, 6},
};

// The way back is compared with EXPECT_EQ, without tolerance. That holds because the fractions in
// the table (.25, .5, .75) are exact in binary; a time such as 08:00, a third of a day, would need
// a tolerant comparison.
TEST(OleDateTime, DateValuesAndFieldsConvertBothWays) {
    for (const auto& c : kExactDates) {
        const COleDateTime dt(c.date);
        ASSERT_EQ(dt.GetStatus(), COleDateTime::valid) << c.date;
        EXPECT_EQ(dt.GetYear(), c.y) << c.date;
        EXPECT_EQ(dt.GetMonth(), c.mo) << c.date;
        EXPECT_EQ(dt.GetDay(), c.d) << c.date;
        EXPECT_EQ(dt.GetHour(), c.h) << c.date;
        EXPECT_EQ(dt.GetMinute(), c.mi) << c.date;
        EXPECT_EQ(dt.GetSecond(), c.s) << c.date;
        EXPECT_EQ(dt.GetDayOfWeek(), c.day_of_week) << c.date;
        const COleDateTime back(c.y, c.mo, c.d, c.h, c.mi, c.s);
        EXPECT_EQ(back.m_dt, c.date) << c.y << "-" << c.mo << "-" << c.d;
    }
}

// Rounding can carry through all the fields: 0.999999 * 86400 is 86399.91 seconds, which rounds to
// 86400, so the value reads as 00:00 on the 31st and not as 23:59:59 on the 30th.
TEST(OleDateTime, FieldsRoundToTheNearestSecond) {
    const COleDateTime almost_midnight(0.999999);  // 23:59:59.91
    EXPECT_EQ(almost_midnight.GetDay(), 31);
    EXPECT_EQ(almost_midnight.GetHour(), 0);
    const COleDateTime seven_seconds(7.4 / 86400);
    EXPECT_EQ(seven_seconds.GetSecond(), 7);
    // -0.5 and 0.5 are the same moment: noon on the base day.
    EXPECT_EQ(COleDateTime(-0.5).GetDay(), 30);
    EXPECT_EQ(COleDateTime(-0.5).GetHour(), 12);
}

// The setters return 0 when the fields form a date and 1 when they do not; an invalid value then
// answers -1 for its year.
TEST(OleDateTime, OutOfRangeFieldsMakeTheValueInvalid) {
    COleDateTime dt;
    EXPECT_EQ(dt.SetDate(2000, 2, 29), 0);
    EXPECT_EQ(dt.GetDayOfYear(), 60);
    const int bad[][6] = {
        {1900, 2, 29, 0, 0, 0}, {2001, 13, 1, 0, 0, 0}, {99, 12, 31, 0, 0, 0}, {10000, 1, 1, 0, 0, 0},
        {2001, 4, 31, 0, 0, 0}, {2001, 1, 1, 24, 0, 0}, {2001, 1, 1, 0, 60, 0}, {2001, 1, 1, 0, 0, 60},
    };
    for (const auto& b : bad) {
        EXPECT_EQ(dt.SetDateTime(b[0], b[1], b[2], b[3], b[4], b[5]), 1) << b[0] << "-" << b[1] << "-" << b[2];
        EXPECT_EQ(dt.GetStatus(), COleDateTime::invalid);
        EXPECT_EQ(dt.GetYear(), -1);
    }
    EXPECT_EQ(COleDateTime(2958466.0).GetStatus(), COleDateTime::invalid);  // 10000-01-01
    // dt is still invalid from the loop. Setting a time makes it usable again and leaves only the
    // day fraction: 13:14:15 is 47655 seconds, divided by 86400.
    EXPECT_EQ(dt.SetTime(13, 14, 15), 0);
    EXPECT_DOUBLE_EQ(dt.m_dt, (13 * 3600 + 14 * 60 + 15) / 86400.0);
}

// Arithmetic has to go through a linear day count. The stored -1.25 means day -1 plus 0.25, which
// is -0.75 on the line; adding 0.5 gives -0.25, which is day -1 plus 0.75 and is stored as -1.75.
TEST(OleDateTime, SpansMoveAlongTheDayLineAcrossTheBaseDay) {
    // 1899-12-29 06:00 plus one day is 1899-12-30 06:00.
    EXPECT_DOUBLE_EQ((COleDateTime(-1.25) + COleDateTimeSpan(1.0)).m_dt, 0.25);
    // Plus 12 hours: 1899-12-29 18:00, which is -1.75.
    EXPECT_DOUBLE_EQ((COleDateTime(-1.25) + COleDateTimeSpan(0.5)).m_dt, -1.75);
    EXPECT_DOUBLE_EQ((COleDateTime(0.25) - COleDateTimeSpan(1.0)).m_dt, -1.25);
    EXPECT_DOUBLE_EQ((COleDateTime(0.25) - COleDateTime(-1.25)).m_span, 1.0);
    // Comparing the raw doubles would give the opposite answer, since -1.75 is the smaller number.
    EXPECT_TRUE(COleDateTime(-1.75) > COleDateTime(-1.25));  // 18:00 is after 06:00
    EXPECT_TRUE(COleDateTime(-1.0) < COleDateTime(-0.0 + 0.1));

    COleDateTime dt(2024, 2, 28, 23, 0, 0);
    dt += COleDateTimeSpan(0, 2, 0, 0);
    EXPECT_EQ(dt.GetMonth(), 2);
    EXPECT_EQ(dt.GetDay(), 29);
    EXPECT_EQ(dt.GetHour(), 1);

    // An invalid operand makes the result invalid, and so does a sum past 9999-12-31.
    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    EXPECT_EQ((invalid + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::invalid);
    EXPECT_EQ((COleDateTime(9999, 12, 31, 0, 0, 0) + COleDateTimeSpan(1.0)).GetStatus(), COleDateTime::invalid);
}

TEST(OleDateTime, SpanPartsAndTotals) {
    const COleDateTimeSpan span(1, 2, 3, 4);
    EXPECT_EQ(span.GetDays(), 1);
    EXPECT_EQ(span.GetHours(), 2);
    EXPECT_EQ(span.GetMinutes(), 3);
    EXPECT_EQ(span.GetSeconds(), 4);
    EXPECT_DOUBLE_EQ(span.GetTotalHours(), 26);
    EXPECT_DOUBLE_EQ(span.GetTotalMinutes(), 26 * 60 + 3);
    EXPECT_DOUBLE_EQ(span.GetTotalSeconds(), 93784);
    EXPECT_DOUBLE_EQ(span.GetTotalDays(), 93784 / 86400.0);

    // Negation gives each part the minus sign; the parts are not borrowed from a larger unit, as
    // in -2 days plus 21 hours.
    const COleDateTimeSpan back = -span;
    EXPECT_EQ(back.GetDays(), -1);
    EXPECT_EQ(back.GetHours(), -2);
    EXPECT_EQ(back.GetSeconds(), -4);
    // A double that falls just short of a whole second still counts it.
    EXPECT_EQ(COleDateTimeSpan(59.9999 / 86400).GetSeconds(), 0);
    // 59.9999 seconds round to 60, which carries into one minute and zero seconds.
    EXPECT_EQ(COleDateTimeSpan(59.9999 / 86400).GetMinutes(), 1);
    EXPECT_EQ((span + back).m_span, 0.0);
}

// The # flag drops the leading zero of %d and selects the long form of %c. %U counts weeks from
// the first Sunday and %W from the first Monday, so on this Sunday %U has already moved on to 10
// while %W is still 9.
TEST(OleDateTime, FormatCodes) {
    const COleDateTime dt(2023, 3, 5, 7, 8, 9);  // a Sunday, day 64
    struct {
        const char* format;
        const char* expected;
    } cases[] = {
        {"%Y%m%d", "20230305"},
        {"%d/%m/%Y %H:%M:%S", "05/03/2023 07:08:09"},
        {"%#d %B %Y", "5 March 2023"},
        {"%A %a %b %j %I %p %y %w %%", "Sunday Sun Mar 064 07 AM 23 0 %"},
        {"%c", "03/05/23 07:08:09"},
        {"%#c", "Sunday, March 5, 2023 07:08:09"},
        {"%x|%X", "03/05/23|07:08:09"},
        {"%U %W", "10 09"},
        {"plain", "plain"},
    };
    for (const auto& c : cases) EXPECT_STREQ(dt.Format(c.format), c.expected) << c.format;
    EXPECT_STREQ(COleDateTime(2023, 3, 5, 13, 0, 0).Format("%I %p"), "01 PM");
    COleDateTime null;
    null.SetStatus(COleDateTime::null);
    EXPECT_STREQ(null.Format("%Y"), "");
    COleDateTime invalid;
    invalid.SetStatus(COleDateTime::invalid);
    EXPECT_STREQ(invalid.Format("%Y"), "Invalid DateTime");
}

TEST(OleDateTime, CurrentTimeIsLocalTimeOfTheProgramClockInWholeSeconds) {
    TimeZone tz(kestrova::test::kCentralEurope);
    ManualClock clock(unix_utc(2024, 7, 1, 10, 0, 0));
    kestrova::clock::advance_ms(2900);
    // The clock stands at 10:00:02.9 UTC, which is 12:00:02.9 in summer time. The fraction is cut
    // off, not rounded, so the second is 2; comparing m_dt below shows that the stored value has
    // no fraction left either.
    const COleDateTime now = COleDateTime::GetCurrentTime();
    EXPECT_EQ(now.GetYear(), 2024);
    EXPECT_EQ(now.GetHour(), 12);
    EXPECT_EQ(now.GetSecond(), 2);
    EXPECT_DOUBLE_EQ(now.m_dt, COleDateTime(2024, 7, 1, 12, 0, 2).m_dt);
    kestrova::clock::advance_ms(86400 * 1000);
    EXPECT_EQ((COleDateTime::GetCurrentTime() - now).GetTotalSeconds(), 86400);

    // A SYSTEMTIME is taken field by field with no zone shift, while a time_t is UTC and is
    // converted to local time, so the same 03:00 reads as 4 in winter.
    SYSTEMTIME st{};
    st.wYear = 2024;
    st.wMonth = 1;
    st.wDay = 2;
    st.wHour = 3;
    EXPECT_DOUBLE_EQ(COleDateTime(st).m_dt, COleDateTime(2024, 1, 2, 3, 0, 0).m_dt);
    const time_t winter = static_cast<time_t>(unix_utc(2024, 1, 2, 3, 0, 0));
    EXPECT_EQ(COleDateTime(winter).GetHour(), 4);  // UTC+1
}

}  // namespace
