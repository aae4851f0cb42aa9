/*
 * Checks the stored form of dates and spans, twelve bytes each with no type tag, and how loading
 * handles an unknown status or data that stops early.
 */
#include "platform/fs/archive_datetime.h"

#include <gtest/gtest.h>

#include "tests/platform/fs/archive_bytes.h"

namespace {

using namespace kestrova::test;

TEST(ArchiveDateTime, StatusAsU32ThenDaysAsF64) {
    COleDateTime noon(2000, 1, 1, 12, 0, 0);  // day 36526.5
    COleDateTimeSpan span;
    span.m_span = -1.25;
    // A null status does not drop the number: -1.25 is still written and must come back.
    span.m_status = COleDateTimeSpan::null;
    Bytes bytes = stored([&](CArchive& ar) { ar << noon << span; });
    EXPECT_EQ(bytes, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0xD0, 0xD5, 0xE1, 0x40,
                            2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF4, 0xBF}));
    load(bytes, [](CArchive& ar) {
        COleDateTime d;
        COleDateTimeSpan s;
        ar >> d >> s;
        EXPECT_EQ(d.m_dt, 36526.5);
        EXPECT_EQ(d.GetStatus(), COleDateTime::valid);
        EXPECT_EQ(s.m_span, -1.25);
        EXPECT_EQ(s.GetStatus(), COleDateTimeSpan::null);
    });
}

TEST(ArchiveDateTime, UnknownStatusLoadsAsInvalidAndShortDataThrows) {
    // The eight bytes after the status are a valid 1.0, so only the unknown status 7 makes the
    // date invalid.
    load({7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F}, [](CArchive& ar) {
        COleDateTime d;
        ar >> d;
        EXPECT_EQ(d.GetStatus(), COleDateTime::invalid);
    });
    // Six bytes hold the whole status but only two bytes of the number.
    EXPECT_EQ(archive_failure({0, 0, 0, 0, 0, 0}, [](CArchive& ar) { COleDateTime d; ar >> d; }),
              CArchiveException::endOfFile);
}

}  // namespace
