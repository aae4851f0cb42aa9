/*
 * Answers Win32 time queries from the program clock and converts between calendar fields, Unix
 * seconds and FILETIME values. Wall time arrives as microseconds since 1970. For local time it is
 * floored to seconds and broken down by the C library under the current TZ; for system time it is
 * scaled to 100-ns units and moved to the 1601 epoch. Both FILETIME conversions rest on the
 * integer date arithmetic at the top, which needs no time zone.
 */
#include "platform/base/tick.h"

#include <cerrno>

#include "platform/base/clock.h"
#include "platform/base/last_error.h"

namespace kestrova {

// Example for 1970-01-01: January belongs to the March-based year 1969, so era is 4, yoe 369 and
// doy 306. That makes doe 135080, and 4 * 146097 + 135080 - 719468 gives 0.
int64_t days_from_civil(int64_t y, unsigned m, unsigned d) {
    // Counts in 400-year eras starting on 1 March, so the leap day ends a year.
    y -= m <= 2;
    // Division truncates toward zero, so negative years are shifted first to round down: year -1
    // gives era -1 and yoe 399, keeping yoe within 0 to 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civil_from_days(int64_t z, int64_t& year, unsigned& month, unsigned& day) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // The corrections remove leap days before dividing by 365. On the last day of an era, doe
    // 146096, they give 145999 / 365 = 399; a plain division would give 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp counts months from March as 0, so 10 and 11 are January and February, which belong to the
    // next calendar year. For doy 306, mp is 10 and the day is 1: 1 January.
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<unsigned>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<unsigned>(mp < 10 ? mp + 3 : mp - 9);
    year = yoe + era * 400 + (month <= 2);
}

bool is_leap_year(int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned days_in_month(int64_t year, unsigned month) {
    static const unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && is_leap_year(year) ? 29 : kDays[month - 1];
}

bool local_tm(int64_t unix_seconds, std::tm& out) {
    const time_t t = static_cast<time_t>(unix_seconds);
    tzset();  // follow TZ when a test changes it
    return localtime_r(&t, &out) != nullptr;
}

bool utc_tm(int64_t unix_seconds, std::tm& out) {
    const time_t t = static_cast<time_t>(unix_seconds);
    return gmtime_r(&t, &out) != nullptr;
}

// Takes the time by value because mktime normalises the structure it is given.
bool unix_from_local_tm(std::tm local, int64_t& unix_seconds) {
    tzset();
    errno = 0;
    const time_t t = mktime(&local);
    // -1 is also the valid 1969-12-31 23:59:59 UTC: only errno tells them apart.
    if (t == static_cast<time_t>(-1) && errno != 0) return false;
    unix_seconds = static_cast<int64_t>(t);
    return true;
}

}  // namespace kestrova

namespace {

using kestrova::filetime_value;
using kestrova::kFileTimeUnixEpoch;
using kestrova::make_filetime;

// Rounds toward negative infinity, so the remainder stays non-negative for times before 1970: -1
// microsecond falls in second -1, not second 0.
int64_t floor_div(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

void fill_from_tm(const std::tm& tm, WORD ms, SYSTEMTIME* st) {
    st->wYear = static_cast<WORD>(tm.tm_year + 1900);
    st->wMonth = static_cast<WORD>(tm.tm_mon + 1);
    st->wDayOfWeek = static_cast<WORD>(tm.tm_wday);
    st->wDay = static_cast<WORD>(tm.tm_mday);
    st->wHour = static_cast<WORD>(tm.tm_hour);
    st->wMinute = static_cast<WORD>(tm.tm_min);
    st->wSecond = static_cast<WORD>(tm.tm_sec);
    st->wMilliseconds = ms;
}

// The local-time bias now, in seconds east of UTC.
int64_t current_bias_seconds() {
    std::tm tm{};
    const int64_t now = floor_div(kestrova::clock::wall_us(), 1000000);
    if (!kestrova::local_tm(now, tm)) return 0;
    return tm.tm_gmtoff;
}

}  // namespace

DWORD GetTickCount() { return static_cast<DWORD>(kestrova::clock::monotonic_ms()); }
ULONGLONG GetTickCount64() { return kestrova::clock::monotonic_ms(); }
void Sleep(DWORD milliseconds) { kestrova::clock::sleep_ms(milliseconds); }

void GetLocalTime(SYSTEMTIME* st) {
    if (!st) return;
    const int64_t us = kestrova::clock::wall_us();
    const int64_t s = floor_div(us, 1000000);
    std::tm tm{};
    // When local time cannot be worked out, the fields are filled from UTC instead.
    if (!kestrova::local_tm(s, tm)) kestrova::utc_tm(s, tm);
    // With us = -1, s is -1 and the remainder 999999, which gives 999 ms.
    fill_from_tm(tm, static_cast<WORD>((us - s * 1000000) / 1000), st);
}

void GetSystemTime(SYSTEMTIME* st) {
    if (!st) return;
    FILETIME ft;
    GetSystemTimeAsFileTime(&ft);
    FileTimeToSystemTime(&ft, st);
}

void GetSystemTimeAsFileTime(FILETIME* ft) {
    if (!ft) return;
    // One microsecond is ten 100-ns units. Times before 1601 would be negative and are stored as
    // 0.
    const int64_t v = kestrova::clock::wall_us() * 10 + kFileTimeUnixEpoch;
    *ft = make_filetime(static_cast<uint64_t>(v < 0 ? 0 : v));
}

BOOL FileTimeToSystemTime(const FILETIME* ft, SYSTEMTIME* st) {
    if (!ft || !st) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const uint64_t v = filetime_value(*ft);
    if (v >= 0x8000000000000000ULL) {  // Windows refuses negative file times
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // Anything below a millisecond is dropped, so converting back can give a slightly smaller file
    // time.
    const int64_t total_ms = static_cast<int64_t>(v / 10000);
    const int64_t days = total_ms / 86400000;  // days since 1601-01-01
    int64_t ms_of_day = total_ms % 86400000;
    int64_t y;
    unsigned m, d;
    // 1601-01-01 is day -134774 counted from 1970, so this moves the day count to the epoch
    // civil_from_days expects.
    const int64_t since1970 = days + kestrova::days_from_civil(1601, 1, 1);
    kestrova::civil_from_days(since1970, y, m, d);
    st->wYear = static_cast<WORD>(y);
    st->wMonth = static_cast<WORD>(m);
    st->wDay = static_cast<WORD>(d);
    // 1970-01-01 was a Thursday.
    st->wDayOfWeek = static_cast<WORD>(((since1970 % 7) + 7 + 4) % 7);
    st->wHour = static_cast<WORD>(ms_of_day / 3600000);
    ms_of_day %= 3600000;
    st->wMinute = static_cast<WORD>(ms_of_day / 60000);
    ms_of_day %= 60000;
    st->wSecond = static_cast<WORD>(ms_of_day / 1000);
    st->wMilliseconds = static_cast<WORD>(ms_of_day % 1000);
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* ft) {
    // wDayOfWeek is neither checked nor used. The year limit keeps the result below 2^63, the
    // range FileTimeToSystemTime accepts.
    if (!st || !ft || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 ||
        st->wDay < 1 || st->wDay > kestrova::days_in_month(st->wYear, st->wMonth) || st->wHour > 23 ||
        st->wMinute > 59 || st->wSecond > 59 || st->wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const int64_t days = kestrova::days_from_civil(st->wYear, st->wMonth, st->wDay) -
                         kestrova::days_from_civil(1601, 1, 1);
    // Example: 1970-01-01 00:00 is 134774 days, or 11644473600000 ms; times 10000 that equals
    // kFileTimeUnixEpoch.
    const int64_t ms = ((days * 24 + st->wHour) * 60 + st->wMinute) * 60000 +
                       static_cast<int64_t>(st->wSecond) * 1000 + st->wMilliseconds;
    *ft = make_filetime(static_cast<uint64_t>(ms) * 10000);
    return TRUE;
}

// The input is read completely before the output is written, so both pointers may name the same
// FILETIME.
static BOOL shift_filetime(const FILETIME* in, FILETIME* out, int64_t seconds) {
    if (!in || !out) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const int64_t v = static_cast<int64_t>(filetime_value(*in)) + seconds * 10000000;
    *out = make_filetime(static_cast<uint64_t>(v));
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local) {
    return shift_filetime(utc, local, current_bias_seconds());
}

BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc) {
    // The bias is read anew on each call, so a round trip restores the value only if the bias did
    // not change in between.
    return shift_filetime(local, utc, -current_bias_seconds());
}
