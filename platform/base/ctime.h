#pragma once
// The framework's CTime (seconds since 1970 UTC, shown in local time) and
// CTimeSpan, and the C runtime's time functions, all on the program clock.
#include <ctime>

#include "platform/base/cstring.h"
#include "platform/base/win_types.h"

namespace kestrova {
// The C runtime's time(): whole seconds of the program clock's wall time.
time_t crt_time(time_t* out = nullptr);
// The C runtime's localtime(): a per-thread buffer, null when t cannot be shown.
std::tm* crt_localtime(const time_t* t);
}  // namespace kestrova

class CTimeSpan {
public:
    CTimeSpan() : m_timeSpan(0) {}
    CTimeSpan(time_t seconds) : m_timeSpan(seconds) {}
    CTimeSpan(LONG days, int hours, int minutes, int seconds);

    LONG GetDays() const { return static_cast<LONG>(m_timeSpan / 86400); }
    int GetHours() const { return static_cast<int>(m_timeSpan / 3600 % 24); }
    int GetMinutes() const { return static_cast<int>(m_timeSpan / 60 % 60); }
    int GetSeconds() const { return static_cast<int>(m_timeSpan % 60); }
    LONG GetTotalHours() const { return static_cast<LONG>(m_timeSpan / 3600); }
    LONG GetTotalMinutes() const { return static_cast<LONG>(m_timeSpan / 60); }
    LONG GetTotalSeconds() const { return static_cast<LONG>(m_timeSpan); }
    time_t GetTimeSpan() const { return m_timeSpan; }

    CTimeSpan operator+(CTimeSpan o) const { return CTimeSpan(m_timeSpan + o.m_timeSpan); }
    CTimeSpan operator-(CTimeSpan o) const { return CTimeSpan(m_timeSpan - o.m_timeSpan); }
    CTimeSpan& operator+=(CTimeSpan o) { m_timeSpan += o.m_timeSpan; return *this; }
    CTimeSpan& operator-=(CTimeSpan o) { m_timeSpan -= o.m_timeSpan; return *this; }
    bool operator==(CTimeSpan o) const { return m_timeSpan == o.m_timeSpan; }
    bool operator!=(CTimeSpan o) const { return m_timeSpan != o.m_timeSpan; }
    bool operator<(CTimeSpan o) const { return m_timeSpan < o.m_timeSpan; }
    bool operator>(CTimeSpan o) const { return m_timeSpan > o.m_timeSpan; }
    bool operator<=(CTimeSpan o) const { return m_timeSpan <= o.m_timeSpan; }
    bool operator>=(CTimeSpan o) const { return m_timeSpan >= o.m_timeSpan; }

    time_t m_timeSpan;
};

class CTime {
public:
    static CTime GetCurrentTime();

    CTime() : m_time(0) {}
    CTime(time_t t) : m_time(t) {}
    // Local time; dst < 0 lets the time zone decide. A date that cannot be
    // represented gives the time -1, as the runtime's mktime does.
    CTime(int year, int month, int day, int hour, int minute, int second, int dst = -1);
    CTime(const SYSTEMTIME& st, int dst = -1);

    time_t GetTime() const { return m_time; }
    // Local fields; a time the runtime cannot show gives -1 for each.
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;  // 1 = Sunday ... 7 = Saturday
    std::tm* GetLocalTm(std::tm* out = nullptr) const;  // null out: a per-thread buffer
    std::tm* GetGmtTm(std::tm* out = nullptr) const;

    // strftime codes as COleDateTime::Format takes them, in local time or UTC.
    CString Format(LPCSTR format) const;
    CString FormatGmt(LPCSTR format) const;

    CTimeSpan operator-(CTime o) const { return CTimeSpan(m_time - o.m_time); }
    CTime operator+(CTimeSpan s) const { return CTime(m_time + s.m_timeSpan); }
    CTime operator-(CTimeSpan s) const { return CTime(m_time - s.m_timeSpan); }
    CTime& operator+=(CTimeSpan s) { m_time += s.m_timeSpan; return *this; }
    CTime& operator-=(CTimeSpan s) { m_time -= s.m_timeSpan; return *this; }
    bool operator==(CTime o) const { return m_time == o.m_time; }
    bool operator!=(CTime o) const { return m_time != o.m_time; }
    bool operator<(CTime o) const { return m_time < o.m_time; }
    bool operator>(CTime o) const { return m_time > o.m_time; }
    bool operator<=(CTime o) const { return m_time <= o.m_time; }
    bool operator>=(CTime o) const { return m_time >= o.m_time; }

    time_t m_time;
};
