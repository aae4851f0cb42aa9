#pragma once
// System time as Win32 reports it, all read from the program clock
// (platform/base/clock.h), so tests that freeze or advance the clock see
// tick counts, sleeps and calendar times move together.
#include <ctime>

#include "platform/base/win_types.h"

// Milliseconds since the program clock started, wrapping at 2^32 as on
// Windows (a 49.7-day run wraps to 0).
DWORD GetTickCount();
ULONGLONG GetTickCount64();
// Sleeps on the program clock: under the manual clock it advances time at once.
void Sleep(DWORD milliseconds);

void GetLocalTime(SYSTEMTIME* st);   // the process time zone (TZ)
void GetSystemTime(SYSTEMTIME* st);  // UTC
void GetSystemTimeAsFileTime(FILETIME* ft);
// FILETIME: 100-ns intervals since 1601-01-01 00:00 UTC.
BOOL FileTimeToSystemTime(const FILETIME* ft, SYSTEMTIME* st);
BOOL SystemTimeToFileTime(const SYSTEMTIME* st, FILETIME* ft);
// As on Windows these apply the bias in force now (daylight saving included),
// not the one of the date converted.
BOOL FileTimeToLocalFileTime(const FILETIME* utc, FILETIME* local);
BOOL LocalFileTimeToFileTime(const FILETIME* local, FILETIME* utc);

namespace kestrova {

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t days_from_civil(int64_t year, unsigned month, unsigned day);
void civil_from_days(int64_t days, int64_t& year, unsigned& month, unsigned& day);
bool is_leap_year(int64_t year);
unsigned days_in_month(int64_t year, unsigned month);

// Broken-down local time (process TZ) of a time in seconds since 1970 UTC;
// false when the C library cannot represent it.
bool local_tm(int64_t unix_seconds, std::tm& out);
bool utc_tm(int64_t unix_seconds, std::tm& out);
// Seconds since 1970 UTC of a local broken-down time (tm_isdst as mktime
// takes it); false when it cannot be represented.
bool unix_from_local_tm(std::tm local, int64_t& unix_seconds);

// 100-ns units between 1601-01-01 and 1970-01-01.
constexpr int64_t kFileTimeUnixEpoch = 116444736000000000LL;
inline uint64_t filetime_value(const FILETIME& ft) {
    return (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}
inline FILETIME make_filetime(uint64_t v) {
    return FILETIME{static_cast<DWORD>(v), static_cast<DWORD>(v >> 32)};
}

}  // namespace kestrova
