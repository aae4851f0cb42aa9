/*
 * Turns the program clock into whole seconds and converts seconds since 1970 to and from calendar
 * fields. Construction from fields goes through unix_from_local_tm, and the getters and formatters
 * convert back through local_tm or utc_tm on every call, so a CTime stores nothing but its
 * seconds. A failed conversion shows up as -1, a null pointer or an empty string.
 */
#include "platform/base/ctime.h"

#include "platform/base/clock.h"
#include "platform/base/ole_date_time.h"
#include "platform/base/tick.h"

namespace kestrova {

time_t crt_time(time_t* out) {
    const int64_t us = clock::wall_us();
    // Rounds down rather than toward zero, so times before 1970 land in the right second: -1500000
    // us divides to -1 with a negative remainder, giving -2.
    const time_t t = static_cast<time_t>(us / 1000000 - (us % 1000000 < 0));
    if (out) *out = t;
    return t;
}

std::tm* crt_localtime(const time_t* t) {
    // The next call on the same thread overwrites the result handed out here.
    thread_local std::tm buffer;
    if (!t || !local_tm(static_cast<int64_t>(*t), buffer)) return nullptr;
    return &buffer;
}

}  // namespace kestrova

// The parts are multiplied as time_t, not int; 1 day, 2 hours, 3 minutes and 4 seconds give 93784.
CTimeSpan::CTimeSpan(LONG days, int hours, int minutes, int seconds)
    : m_timeSpan(static_cast<time_t>(days) * 86400 + static_cast<time_t>(hours) * 3600 +
                 static_cast<time_t>(minutes) * 60 + seconds) {}

CTime CTime::GetCurrentTime() { return CTime(kestrova::crt_time()); }

CTime::CTime(int year, int month, int day, int hour, int minute, int second, int dst) : m_time(-1) {
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    tm.tm_isdst = dst;
    int64_t t;
    // On failure m_time keeps the -1 set by the initialiser.
    if (kestrova::unix_from_local_tm(tm, t)) m_time = static_cast<time_t>(t);
}

// The weekday and milliseconds of st are dropped.
CTime::CTime(const SYSTEMTIME& st, int dst)
    : CTime(st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond, dst) {}

namespace {
template <class Get>
int local_field(time_t t, Get get) {
    std::tm tm;
    if (!kestrova::local_tm(static_cast<int64_t>(t), tm)) return -1;
    return get(tm);
}
}  // namespace

int CTime::GetYear() const { return local_field(m_time, [](const std::tm& t) { return t.tm_year + 1900; }); }
int CTime::GetMonth() const { return local_field(m_time, [](const std::tm& t) { return t.tm_mon + 1; }); }
int CTime::GetDay() const { return local_field(m_time, [](const std::tm& t) { return t.tm_mday; }); }
int CTime::GetHour() const { return local_field(m_time, [](const std::tm& t) { return t.tm_hour; }); }
int CTime::GetMinute() const { return local_field(m_time, [](const std::tm& t) { return t.tm_min; }); }
int CTime::GetSecond() const { return local_field(m_time, [](const std::tm& t) { return t.tm_sec; }); }
int CTime::GetDayOfWeek() const { return local_field(m_time, [](const std::tm& t) { return t.tm_wday + 1; }); }

std::tm* CTime::GetLocalTm(std::tm* out) const {
    // Separate from the buffers of crt_localtime and GetGmtTm, so calls to those leave this result
    // alone.
    thread_local std::tm buffer;
    std::tm* target = out ? out : &buffer;
    return kestrova::local_tm(static_cast<int64_t>(m_time), *target) ? target : nullptr;
}

std::tm* CTime::GetGmtTm(std::tm* out) const {
    thread_local std::tm buffer;
    std::tm* target = out ? out : &buffer;
    return kestrova::utc_tm(static_cast<int64_t>(m_time), *target) ? target : nullptr;
}

CString CTime::Format(LPCSTR format) const {
    std::tm tm;
    if (!kestrova::local_tm(static_cast<int64_t>(m_time), tm)) return CString();
    return CString(kestrova::format_tm(format, tm, tm.tm_zone).c_str());
}

CString CTime::FormatGmt(LPCSTR format) const {
    std::tm tm;
    if (!kestrova::utc_tm(static_cast<int64_t>(m_time), tm)) return CString();
    // The zone name is fixed here, whereas Format takes it from the converted tm.
    return CString(kestrova::format_tm(format, tm, "UTC").c_str());
}
