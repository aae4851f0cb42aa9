/*
 * Stores a date-time or span as a status and a value, and loads both into locals before touching
 * the target, so a short read that throws leaves the target unchanged.
 */
#include "platform/fs/archive_datetime.h"

namespace {

// The stored status, kept to the three the classes define.
template <class Status>
Status status_from(DWORD stored) {
    // A stored 7 becomes 1, while 0, 1 and 2 pass through; DWORD is unsigned, so one comparison
    // covers the range.
    return stored <= 2 ? static_cast<Status>(stored) : static_cast<Status>(1);
}

}  // namespace

CArchive& operator<<(CArchive& ar, const COleDateTime& date) {
    return ar << static_cast<DWORD>(date.m_status) << date.m_dt;
}

CArchive& operator>>(CArchive& ar, COleDateTime& date) {
    DWORD status;
    double value;
    ar >> status >> value;
    date.m_dt = value;
    date.m_status = status_from<COleDateTime::DateTimeStatus>(status);
    return ar;
}

CArchive& operator<<(CArchive& ar, const COleDateTimeSpan& span) {
    return ar << static_cast<DWORD>(span.m_status) << span.m_span;
}

CArchive& operator>>(CArchive& ar, COleDateTimeSpan& span) {
    DWORD status;
    double value;
    ar >> status >> value;
    span.m_span = value;
    span.m_status = status_from<COleDateTimeSpan::DateTimeSpanStatus>(status);
    return ar;
}
