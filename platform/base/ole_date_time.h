#pragma once
// The framework's date-time: a DATE (days since 1899-12-30 00:00 as a double)
// with a status. Archives store exactly these two fields, so the value
// conventions below are part of the tracking file format.
//
// DATE convention: the integer part counts days from 1899-12-30 and the
// fraction is the time of day, taken as its absolute value: -1.25 is
// 1899-12-29 06:00, not 1899-12-28 18:00. Arithmetic with spans works on the
// continuous day line and converts back, as the framework does.
#include <ctime>

#include "platform/base/cstring.h"
#include "platform/base/win_types.h"

using DATE = double;

class COleDateTimeSpan;

class COleDateTime {
public:
    enum DateTimeStatus { valid = 0, invalid = 1, null = 2 };

    // The time of day now on the program clock, in local time, whole seconds.
    static COleDateTime GetCurrentTime();

    COleDateTime();  // 0.0, valid (1899-12-30 00:00)
    COleDateTime(DATE date);
    COleDateTime(time_t t);  // local time of t
    COleDateTime(const SYSTEMTIME& st);
    COleDateTime(const FILETIME& ft);  // UTC file time shown in local time
    COleDateTime(int year, int month, int day, int hour, int minute, int second);

    COleDateTime& operator=(DATE date);
    COleDateTime& operator=(time_t t);
    COleDateTime& operator=(const SYSTEMTIME& st);
    COleDateTime& operator=(const FILETIME& ft);

    DateTimeStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeStatus status) { m_status = status; }
    operator DATE() const { return m_dt; }

    // Fields of a valid date; -1 (the framework's error value) otherwise.
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;  // 1 = Sunday ... 7 = Saturday
    int GetDayOfYear() const;  // 1 = 1 January
    BOOL GetAsSystemTime(SYSTEMTIME& st) const;

    // 0 on success; a date outside 100-01-01 .. 9999-12-31 or a field out of
    // range makes the value invalid and returns 1.
    int SetDateTime(int year, int month, int day, int hour, int minute, int second);
    int SetDate(int year, int month, int day);
    int SetTime(int hour, int minute, int second);  // on 1899-12-30

    // strftime codes with the framework's '#' flag (%#d drops the leading
    // zero, %#c and %#x are the long forms), English names, local zone for
    // %z/%Z. A null value formats as "", an invalid one as "Invalid DateTime".
    CString Format(LPCSTR format) const;

    bool operator==(const COleDateTime& other) const;
    bool operator!=(const COleDateTime& other) const;
    bool operator<(const COleDateTime& other) const;
    bool operator>(const COleDateTime& other) const;
    bool operator<=(const COleDateTime& other) const;
    bool operator>=(const COleDateTime& other) const;

    COleDateTime operator+(const COleDateTimeSpan& span) const;
    COleDateTime operator-(const COleDateTimeSpan& span) const;
    COleDateTime& operator+=(const COleDateTimeSpan& span);
    COleDateTime& operator-=(const COleDateTimeSpan& span);
    COleDateTimeSpan operator-(const COleDateTime& other) const;

    DATE m_dt;
    DateTimeStatus m_status;
};

class COleDateTimeSpan {
public:
    enum DateTimeSpanStatus { valid = 0, invalid = 1, null = 2 };

    COleDateTimeSpan();  // 0 days, valid
    COleDateTimeSpan(double days);
    COleDateTimeSpan(LONG days, int hours, int minutes, int seconds);

    DateTimeSpanStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeSpanStatus status) { m_status = status; }
    void SetDateTimeSpan(LONG days, int hours, int minutes, int seconds);
    operator double() const { return m_span; }

    // Counted after rounding to the nearest second: GetDays is the signed
    // whole day count and the others the parts below it (negative for a
    // negative span). GetTotalDays is the exact day count; the other totals
    // are whole units, truncated toward zero.
    LONG GetDays() const;
    LONG GetHours() const;
    LONG GetMinutes() const;
    LONG GetSeconds() const;
    double GetTotalDays() const;
    double GetTotalHours() const;
    double GetTotalMinutes() const;
    double GetTotalSeconds() const;

    bool operator==(const COleDateTimeSpan& other) const;
    bool operator!=(const COleDateTimeSpan& other) const;
    bool operator<(const COleDateTimeSpan& other) const;
    bool operator>(const COleDateTimeSpan& other) const;
    bool operator<=(const COleDateTimeSpan& other) const;
    bool operator>=(const COleDateTimeSpan& other) const;

    COleDateTimeSpan operator+(const COleDateTimeSpan& other) const;
    COleDateTimeSpan operator-(const COleDateTimeSpan& other) const;
    COleDateTimeSpan& operator+=(const COleDateTimeSpan& other);
    COleDateTimeSpan& operator-=(const COleDateTimeSpan& other);
    COleDateTimeSpan operator-() const;

    double m_span;
    DateTimeSpanStatus m_status;
};

namespace kestrova {

// Broken-down fields of a DATE (rounded to the nearest second); false when
// the value is not a date of the years 100 to 9999.
bool tm_from_date(DATE date, std::tm& out);
// The DATE of the given fields; false when a field or the date is out of range.
bool date_from_fields(int year, int month, int day, int hour, int minute, int second, DATE& out);

// strftime as the Windows runtime has it in the "C" locale, with its '#'
// flag; used by COleDateTime and CTime. `tz_name` answers %z and %Z.
std::string format_tm(const char* format, const std::tm& tm, const char* tz_name);

}  // namespace kestrova
