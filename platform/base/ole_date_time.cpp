/*
 * Converts between DATE values, calendar fields and text, and does date and span arithmetic. Time
 * stamps of other kinds are broken into fields and pass through SetDateTime, where
 * date_from_fields checks and packs them; tm_from_date goes the other way and feeds the getters
 * and Format. Sums, differences and ordering first move a DATE onto a continuous day line, because
 * raw values before 1899-12-30 do not run in time order. A status travels beside each value, and
 * arithmetic merges the statuses of its operands.
 */
#include "platform/base/ole_date_time.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/base/clock.h"
#include "platform/base/tick.h"

namespace {

// Half a second in days, added before rounding down so that the result is the nearest second.
constexpr double kHalfSecond = 0.5 / 86400.0;
constexpr int kError = -1;  // what the field getters answer for a bad value

int64_t days_1899_12_30() {
    static const int64_t d = kestrova::days_from_civil(1899, 12, 30);
    return d;
}

// The continuous day line: a DATE before 1899-12-30 keeps its time of day as
// a positive fraction, so -1.25 (1899-12-29 06:00) lies at -0.75.
double linear_from_date(DATE d) {
    // For -1.25, ceil gives day -1 and the remainder is -0.25; taking that away yields -0.75.
    // Values between -1 and 0 land on day 0, so -0.25 maps to 0.25.
    if (d >= 0) return d;
    const double day = std::ceil(d);
    return day - (d - day);
}

DATE date_from_linear(double v) {
    if (v >= 0) return v;
    const double day = std::floor(v);
    return day + (day - v);
}

bool date_in_range(DATE d) {
    std::tm tm;
    return kestrova::tm_from_date(d, tm);
}

// Invalid outranks null, and null outranks valid. It is a template because dates and spans have
// separate enums with the same enumerator names.
template <class Status>
Status combined(Status a, Status b) {
    if (a == Status::invalid || b == Status::invalid) return Status::invalid;
    if (a == Status::null || b == Status::null) return Status::null;
    return Status::valid;
}

COleDateTime from_fields(int year, int month, int day, int hour, int minute, int second) {
    COleDateTime dt;
    dt.SetDateTime(year, month, day, hour, minute, second);
    return dt;
}

COleDateTime from_time_t(time_t t) {
    std::tm tm{};
    // A time that cannot be broken down gives an invalid date with value 0, the same pair that
    // SetDateTime leaves on failure.
    if (!kestrova::local_tm(static_cast<int64_t>(t), tm)) {
        COleDateTime dt;
        dt.m_dt = 0;
        dt.m_status = COleDateTime::invalid;
        return dt;
    }
    return from_fields(tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
}

COleDateTime from_filetime(const FILETIME& ft) {
    FILETIME local;
    SYSTEMTIME st;
    // The shift to local time comes before the split into fields, so the fields are local ones. On
    // failure only the status needs setting, as the default constructor has already made the value
    // 0.
    if (!FileTimeToLocalFileTime(&ft, &local) || !FileTimeToSystemTime(&local, &st)) {
        COleDateTime dt;
        dt.m_status = COleDateTime::invalid;
        return dt;
    }
    return COleDateTime(st);
}

}  // namespace

namespace kestrova {

// On failure out is left untouched, so callers must test the result before reading it. Example:
// -1.25 becomes -0.75 on the day line, the floor is day -1, and the remaining quarter day is 21600
// seconds, so the answer is 1899-12-29 06:00:00.
bool tm_from_date(DATE date, std::tm& out) {
    // Coarse bound first so the integer conversions below cannot overflow.
    if (!std::isfinite(date) || date < -700000.0 || date > 3000000.0) return false;
    // Rounding before the day is split off lets it carry over midnight: 23:59:59.7 becomes
    // 00:00:00 of the next day, not second 60. It must happen on the day line, where later times
    // are larger before 1899-12-30 too.
    const double v = linear_from_date(date) + kHalfSecond;
    const double day = std::floor(v);
    int seconds = static_cast<int>((v - day) * 86400.0);
    // When v lies just below zero, v - day can round to exactly 1.0 and give 86400, which would
    // come out as hour 24.
    if (seconds > 86399) seconds = 86399;
    const int64_t days1970 = static_cast<int64_t>(day) + days_1899_12_30();
    int64_t year;
    unsigned month, mday;
    civil_from_days(days1970, year, month, mday);
    // The exact limit on the year; the bound at the top is wider and only protects the
    // conversions.
    if (year < 100 || year > 9999) return false;
    out = std::tm{};
    out.tm_year = static_cast<int>(year - 1900);
    out.tm_mon = static_cast<int>(month) - 1;
    out.tm_mday = static_cast<int>(mday);
    out.tm_hour = seconds / 3600;
    out.tm_min = seconds / 60 % 60;
    out.tm_sec = seconds % 60;
    // The remainder is negative for days before 1970, hence the added 7. Day -25569 (1899-12-30)
    // leaves -5, and (-5 + 7 + 4) % 7 is 6, a Saturday.
    out.tm_wday = static_cast<int>(((days1970 % 7) + 7 + 4) % 7);  // 1970-01-01: Thursday
    out.tm_yday = static_cast<int>(days1970 - days_from_civil(year, 1, 1));
    out.tm_isdst = -1;
    return true;
}

bool date_from_fields(int year, int month, int day, int hour, int minute, int second, DATE& out) {
    // The order of the tests matters: the month is known to be 1 to 12 before days_in_month is
    // asked, and the day is at least 1 before it is cast to unsigned. When a test fails, out is
    // not written.
    if (year < 100 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        static_cast<unsigned>(day) > days_in_month(year, static_cast<unsigned>(month)) || hour < 0 ||
        hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return false;
    const double days = static_cast<double>(days_from_civil(year, static_cast<unsigned>(month),
                                                            static_cast<unsigned>(day)) -
                                            days_1899_12_30());
    const double time = (hour * 3600 + minute * 60 + second) / 86400.0;
    // Before day 0 the time of day is subtracted, as the DATE convention wants: 1899-12-29 06:00
    // is day -1 and time 0.25, stored as -1.25.
    out = days >= 0 ? days + time : days - time;
    return true;
}

namespace {

// Indexed by tm_wday and tm_mon. The short forms copy the first three characters, so no name may
// be shorter than that.
const char* const kDayNames[7] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonthNames[12] = {"January", "February", "March",     "April",   "May",      "June",
                                     "July",    "August",   "September", "October", "November", "December"};

// Pads with zeros to width, or writes just the digits when no_pad is set: 7 at width 2 gives "07"
// or "7".
void number(std::string& out, int value, int width, bool no_pad) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", no_pad ? 1 : width, value);
    out += buf;
}

}  // namespace

// Walks the format once, copying plain characters and expanding each code; the composite codes c,
// x and X call the function again with a longer format. A null format gives an empty string.
std::string format_tm(const char* format, const std::tm& tm, const char* tz_name) {
    std::string out;
    if (!format) return out;
    // Brings the weekday and month into the range of the name tables, whatever the caller put in
    // tm, negative values included.
    const int wday = ((tm.tm_wday % 7) + 7) % 7;
    const int mon = ((tm.tm_mon % 12) + 12) % 12;
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        ++p;
        const bool alt = *p == '#';
        if (alt) ++p;
        // A format that ends in "%" or "%#" stops here, and the unfinished code is dropped.
        // Without this test the loop's own step would move past the terminator.
        if (!*p) break;
        // Hours 0 and 12 both show as 12; hour 13 shows as 1.
        const int hour12 = tm.tm_hour % 12 == 0 ? 12 : tm.tm_hour % 12;
        switch (*p) {
        case 'a': out.append(kDayNames[wday], 3); break;
        case 'A': out += kDayNames[wday]; break;
        case 'b': out.append(kMonthNames[mon], 3); break;
        case 'B': out += kMonthNames[mon]; break;
        case 'c':
            out += format_tm(alt ? "%A, %B %#d, %Y %H:%M:%S" : "%m/%d/%y %H:%M:%S", tm, tz_name);
            break;
        case 'x': out += format_tm(alt ? "%A, %B %#d, %Y" : "%m/%d/%y", tm, tz_name); break;
        case 'X': out += format_tm("%H:%M:%S", tm, tz_name); break;
        case 'd': number(out, tm.tm_mday, 2, alt); break;
        case 'H': number(out, tm.tm_hour, 2, alt); break;
        case 'I': number(out, hour12, 2, alt); break;
        case 'j': number(out, tm.tm_yday + 1, 3, alt); break;
        case 'm': number(out, tm.tm_mon + 1, 2, alt); break;
        case 'M': number(out, tm.tm_min, 2, alt); break;
        case 'S': number(out, tm.tm_sec, 2, alt); break;
        case 'p': out += tm.tm_hour < 12 ? "AM" : "PM"; break;
        // Weeks start on Sunday, and days before the first Sunday are week 0. If 1 January is a
        // Sunday, (0 + 7 - 0) / 7 is 1; if it is a Monday, (0 + 7 - 1) / 7 is 0.
        case 'U': number(out, (tm.tm_yday + 7 - wday) / 7, 2, alt); break;
        // The same count with weeks that start on Monday: (wday + 6) % 7 turns Monday into 0 and
        // Sunday into 6.
        case 'W': number(out, (tm.tm_yday + 7 - (wday + 6) % 7) / 7, 2, alt); break;
        case 'w': number(out, wday, 1, alt); break;
        case 'y': number(out, ((tm.tm_year + 1900) % 100 + 100) % 100, 2, alt); break;
        // The year is never padded, with or without '#', so the year 100 prints as "100".
        case 'Y': number(out, tm.tm_year + 1900, 1, true); break;
        case 'z':
        case 'Z': out += tz_name ? tz_name : ""; break;
        case '%': out += '%'; break;
        default:  // an unknown code is kept as written
            out += '%';
            if (alt) out += '#';
            out += *p;
            break;
        }
    }
    return out;
}

}  // namespace kestrova

// ---------------------------------------------------------------- COleDateTime

COleDateTime COleDateTime::GetCurrentTime() {
    const int64_t us = kestrova::clock::wall_us();
    // Division truncates toward zero, so a negative time with a fraction needs one second less: -1
    // microsecond belongs to second -1, while -1000000 is exactly -1 and stays.
    const int64_t s = us / 1000000 - (us % 1000000 < 0);
    return from_time_t(static_cast<time_t>(s));
}

COleDateTime::COleDateTime() : m_dt(0), m_status(valid) {}
// An out-of-range date keeps its number and is only marked invalid, unlike failed fields, which
// reset the value to 0.
COleDateTime::COleDateTime(DATE date) : m_dt(date), m_status(date_in_range(date) ? valid : invalid) {}
COleDateTime::COleDateTime(time_t t) : COleDateTime(from_time_t(t)) {}
// The milliseconds and the weekday of st are ignored.
COleDateTime::COleDateTime(const SYSTEMTIME& st)
    : COleDateTime(from_fields(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond)) {}
COleDateTime::COleDateTime(const FILETIME& ft) : COleDateTime(from_filetime(ft)) {}
COleDateTime::COleDateTime(int year, int month, int day, int hour, int minute, int second)
    : COleDateTime(from_fields(year, month, day, hour, minute, second)) {}

// The assignments build a new object, so the status is worked out afresh and an earlier invalid or
// null mark does not survive.
COleDateTime& COleDateTime::operator=(DATE date) { return *this = COleDateTime(date); }
COleDateTime& COleDateTime::operator=(time_t t) { return *this = COleDateTime(t); }
COleDateTime& COleDateTime::operator=(const SYSTEMTIME& st) { return *this = COleDateTime(st); }
COleDateTime& COleDateTime::operator=(const FILETIME& ft) { return *this = COleDateTime(ft); }

int COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second) {
    DATE d;
    // The variable d has a value only when the call returns true, so it is read in that branch
    // alone.
    if (kestrova::date_from_fields(year, month, day, hour, minute, second, d)) {
        m_dt = d;
        m_status = valid;
    } else {
        m_dt = 0;
        m_status = invalid;
    }
    return m_status == valid ? 0 : 1;
}

int COleDateTime::SetDate(int year, int month, int day) { return SetDateTime(year, month, day, 0, 0, 0); }
int COleDateTime::SetTime(int hour, int minute, int second) {
    // 1899-12-30 is day 0, so the stored value is the bare fraction of a day: 06:00 is 0.25.
    return SetDateTime(1899, 12, 30, hour, minute, second);
}

namespace {
// One field of a valid date, or the framework's error value.
template <class Get>
int date_field(const COleDateTime& dt, Get get) {
    std::tm tm;
    // The value is checked again even when marked valid, because the fields are public and
    // SetStatus can mark any number valid.
    if (dt.m_status != COleDateTime::valid || !kestrova::tm_from_date(dt.m_dt, tm)) return kError;
    return get(tm);
}
}  // namespace

int COleDateTime::GetYear() const { return date_field(*this, [](const std::tm& t) { return t.tm_year + 1900; }); }
int COleDateTime::GetMonth() const { return date_field(*this, [](const std::tm& t) { return t.tm_mon + 1; }); }
int COleDateTime::GetDay() const { return date_field(*this, [](const std::tm& t) { return t.tm_mday; }); }
int COleDateTime::GetHour() const { return date_field(*this, [](const std::tm& t) { return t.tm_hour; }); }
int COleDateTime::GetMinute() const { return date_field(*this, [](const std::tm& t) { return t.tm_min; }); }
int COleDateTime::GetSecond() const { return date_field(*this, [](const std::tm& t) { return t.tm_sec; }); }
int COleDateTime::GetDayOfWeek() const { return date_field(*this, [](const std::tm& t) { return t.tm_wday + 1; }); }
int COleDateTime::GetDayOfYear() const { return date_field(*this, [](const std::tm& t) { return t.tm_yday + 1; }); }

BOOL COleDateTime::GetAsSystemTime(SYSTEMTIME& st) const {
    std::tm tm;
    // On FALSE st is left as it was.
    if (m_status != valid || !kestrova::tm_from_date(m_dt, tm)) return FALSE;
    st.wYear = static_cast<WORD>(tm.tm_year + 1900);
    st.wMonth = static_cast<WORD>(tm.tm_mon + 1);
    st.wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    st.wDay = static_cast<WORD>(tm.tm_mday);
    st.wHour = static_cast<WORD>(tm.tm_hour);
    st.wMinute = static_cast<WORD>(tm.tm_min);
    st.wSecond = static_cast<WORD>(tm.tm_sec);
    st.wMilliseconds = 0;
    return TRUE;
}

CString COleDateTime::Format(LPCSTR format) const {
    // Null is tested first, since the test below would report it as invalid.
    if (m_status == null) return CString();
    std::tm tm;
    if (m_status != valid || !kestrova::tm_from_date(m_dt, tm)) return CString("Invalid DateTime");
    // tzname is filled in by tzset, so this call must come before the zone name is read.
    tzset();
    return CString(kestrova::format_tm(format, tm, tzname[0]).c_str());
}

// Compares the raw doubles exactly, without rounding to seconds.
bool COleDateTime::operator==(const COleDateTime& o) const { return m_status == o.m_status && m_dt == o.m_dt; }
bool COleDateTime::operator!=(const COleDateTime& o) const { return !(*this == o); }
// Ordering needs the day line: 1899-12-29 18:00 is stored as -1.75, below the -1.25 of 06:00, but
// maps to -0.25 against -0.75. The status plays no part, and the three operators below inherit
// both rules.
bool COleDateTime::operator<(const COleDateTime& o) const { return linear_from_date(m_dt) < linear_from_date(o.m_dt); }
bool COleDateTime::operator>(const COleDateTime& o) const { return o < *this; }
bool COleDateTime::operator<=(const COleDateTime& o) const { return !(o < *this); }
bool COleDateTime::operator>=(const COleDateTime& o) const { return !(*this < o); }

COleDateTime COleDateTime::operator+(const COleDateTimeSpan& span) const {
    COleDateTime r;
    // The cast relies on both status enums giving valid, invalid and null the same numbers; keep
    // them in step.
    const auto status = combined(m_status, static_cast<DateTimeStatus>(span.m_status));
    if (status != valid) {
        r.m_dt = 0;
        r.m_status = status;
        return r;
    }
    // Adding one day to -1.25 gives -0.75 + 1 = 0.25, which is 1899-12-30 06:00. The constructor
    // tests the range again, so a sum past the year 9999 comes out invalid.
    r = COleDateTime(date_from_linear(linear_from_date(m_dt) + span.m_span));
    return r;
}

COleDateTime COleDateTime::operator-(const COleDateTimeSpan& span) const { return *this + (-span); }
COleDateTime& COleDateTime::operator+=(const COleDateTimeSpan& span) { return *this = *this + span; }
COleDateTime& COleDateTime::operator-=(const COleDateTimeSpan& span) { return *this = *this - span; }

COleDateTimeSpan COleDateTime::operator-(const COleDateTime& other) const {
    // The subtraction is done whatever the statuses are; if either operand is not valid, the lines
    // below replace the result with 0 and the merged status.
    COleDateTimeSpan r(linear_from_date(m_dt) - linear_from_date(other.m_dt));
    const auto status = combined(m_status, other.m_status);
    if (status != valid) {
        r.m_span = 0;
        r.m_status = static_cast<COleDateTimeSpan::DateTimeSpanStatus>(status);
    }
    return r;
}

// ------------------------------------------------------------ COleDateTimeSpan

namespace {
// A second is not an exact fraction of a day in a double, so the getters round to whole seconds
// first; truncating could lose a unit. Halves round away from zero.
int64_t rounded_seconds(double days) { return std::llround(days * 86400.0); }
}  // namespace

COleDateTimeSpan::COleDateTimeSpan() : m_span(0), m_status(valid) {}
COleDateTimeSpan::COleDateTimeSpan(double days) : m_span(days), m_status(std::isfinite(days) ? valid : invalid) {}
COleDateTimeSpan::COleDateTimeSpan(LONG days, int hours, int minutes, int seconds) {
    SetDateTimeSpan(days, hours, minutes, seconds);
}

void COleDateTimeSpan::SetDateTimeSpan(LONG days, int hours, int minutes, int seconds) {
    // The parts are not limited to their usual ranges: 0 days and 25 hours read back as 1 day and
    // 1 hour. The conversion to double comes before the multiplication, so large hour counts do
    // not overflow an int.
    m_span = days + (static_cast<double>(hours) * 3600 + static_cast<double>(minutes) * 60 + seconds) / 86400.0;
    m_status = valid;
}

LONG COleDateTimeSpan::GetDays() const { return static_cast<LONG>(rounded_seconds(m_span) / 86400); }
// Division and remainder truncate toward zero, so the parts share the span's sign: -1.25 days is
// -108000 seconds, which is -30 hours, giving -1 day and -6 hours.
LONG COleDateTimeSpan::GetHours() const { return static_cast<LONG>(rounded_seconds(m_span) / 3600 % 24); }
LONG COleDateTimeSpan::GetMinutes() const { return static_cast<LONG>(rounded_seconds(m_span) / 60 % 60); }
LONG COleDateTimeSpan::GetSeconds() const { return static_cast<LONG>(rounded_seconds(m_span) % 60); }
double COleDateTimeSpan::GetTotalDays() const { return m_span; }
double COleDateTimeSpan::GetTotalHours() const { return static_cast<double>(rounded_seconds(m_span) / 3600); }
double COleDateTimeSpan::GetTotalMinutes() const { return static_cast<double>(rounded_seconds(m_span) / 60); }
double COleDateTimeSpan::GetTotalSeconds() const { return static_cast<double>(rounded_seconds(m_span)); }

bool COleDateTimeSpan::operator==(const COleDateTimeSpan& o) const {
    return m_status == o.m_status && m_span == o.m_span;
}
bool COleDateTimeSpan::operator!=(const COleDateTimeSpan& o) const { return !(*this == o); }
// Compares the lengths alone; the status is not consulted, here or in the operators built on it.
bool COleDateTimeSpan::operator<(const COleDateTimeSpan& o) const { return m_span < o.m_span; }
bool COleDateTimeSpan::operator>(const COleDateTimeSpan& o) const { return o < *this; }
bool COleDateTimeSpan::operator<=(const COleDateTimeSpan& o) const { return !(o < *this); }
bool COleDateTimeSpan::operator>=(const COleDateTimeSpan& o) const { return !(*this < o); }

COleDateTimeSpan COleDateTimeSpan::operator+(const COleDateTimeSpan& o) const {
    // The constructor marks a sum that is no longer finite as invalid, and that mark stays when
    // both operands were valid.
    COleDateTimeSpan r(m_span + o.m_span);
    const auto status = combined(m_status, o.m_status);
    if (status != valid) {
        r.m_span = 0;
        r.m_status = status;
    }
    return r;
}
COleDateTimeSpan COleDateTimeSpan::operator-(const COleDateTimeSpan& o) const { return *this + (-o); }
COleDateTimeSpan& COleDateTimeSpan::operator+=(const COleDateTimeSpan& o) { return *this = *this + o; }
COleDateTimeSpan& COleDateTimeSpan::operator-=(const COleDateTimeSpan& o) { return *this = *this - o; }
COleDateTimeSpan COleDateTimeSpan::operator-() const {
    // Starting from a copy carries the status over, so subtraction, which adds the negated span,
    // still sees an invalid or null operand.
    COleDateTimeSpan r(*this);
    r.m_span = -m_span;
    return r;
}
