#pragma once
// Archive forms of the framework's date-time and span: the status as a u32
// (0 valid, 1 invalid, 2 null) followed by the value as an f64 (days since
// 1899-12-30 for a date-time, days for a span).
#include "platform/fs/archive.h"
#include "platform/base/ole_date_time.h"

CArchive& operator<<(CArchive& ar, const COleDateTime& date);
// A status other than 0, 1 or 2 loads as invalid.
CArchive& operator>>(CArchive& ar, COleDateTime& date);
CArchive& operator<<(CArchive& ar, const COleDateTimeSpan& span);
CArchive& operator>>(CArchive& ar, COleDateTimeSpan& span);
