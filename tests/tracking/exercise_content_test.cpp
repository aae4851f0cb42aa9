/*
 * Pins the bytes exercise records write to an archive and checks that loading them gives the same
 * values back. Records are made directly or through SuiviExo::Create, stored into a byte string
 * and compared with bytes spelled out by hand, so a reordered or resized field in these layouts
 * fails.
 */
#include "tracking/exercise_content.h"

#include <memory>

#include "tests/tracking/tracking_fixture.h"

namespace kestrova::test {
namespace {

TEST(ExerciseContent, LayoutsOfTheRecords) {
    SuiviExo4 hidden;
    hidden.m_text = "abc";
    EXPECT_EQ(Archived([&](CArchive& ar) { hidden.Store(ar); }), Bytes({0, 3, 'a', 'b', 'c'}));

    // A list is a four-byte count, low byte first, then its items: three strings give 3, 0, 0, 0,
    // then 1, 'a' and so on, while the partners take one byte each.
    SuiviExo1 pairs;
    pairs.m_left = {"a", "b", "c"};
    pairs.m_right = {"x", "y", "z"};
    pairs.m_partners = {2, 0, 1};
    EXPECT_EQ(Archived([&](CArchive& ar) { pairs.Store(ar); }),
              Bytes({3, 0, 0, 0, 1, 'a', 1, 'b', 1, 'c', 3, 0, 0, 0, 1, 'x', 1, 'y', 1, 'z', 3, 0, 0, 0, 2, 0, 1}));

    SuiviExo9 picture;
    picture.m_source = "p";
    picture.m_destinations = {"d"};
    picture.m_difficult = {1};
    EXPECT_EQ(Archived([&](CArchive& ar) { picture.Store(ar); }),
              Bytes({1, 'p', 1, 0, 0, 0, 1, 'd', 0, 0, 0, 0, 1, 0, 0, 0, 1}));

    // These types write nothing at all while empty, not even a zero count.
    for (int type : {6, 8, 10, 11}) {
        std::unique_ptr<SuiviExo> empty(SuiviExo::Create(type));
        EXPECT_EQ(Archived([&](CArchive& ar) { empty->Store(ar); }), "") << type;
    }
}

TEST(ExerciseContent, CreateKnowsTypesOneToEleven) {
    EXPECT_EQ(SuiviExo::Create(0), nullptr);
    EXPECT_EQ(SuiviExo::Create(12), nullptr);
    for (int type = 1; type <= 11; ++type) {
        std::unique_ptr<SuiviExo> record(SuiviExo::Create(type));
        EXPECT_TRUE(record) << type;
    }
    std::unique_ptr<SuiviExo> two(SuiviExo::Create(2));
    EXPECT_TRUE(dynamic_cast<SuiviExo2*>(two.get()));
}

TEST(ExerciseContent, LoadsBackAndRefusesAListLongerThanTheStream) {
    SuiviExo7 gaps;
    gaps.m_text = "The [] is red.";
    gaps.m_parts = {"car", "sky"};
    std::string bytes = Archived([&](CArchive& ar) { gaps.Store(ar); });
    CMemFile file;
    FillMemFile(file, bytes);
    SuiviExo7 back;
    {
        CArchive ar(&file, CArchive::load);
        back.Load(ar);
    }
    EXPECT_EQ(back.m_text, gaps.m_text);
    EXPECT_EQ(back.m_parts, gaps.m_parts);

    CMemFile bad;
    // An empty text, then a count of 0x0FFFFFFF with no items behind it: loading must end in an
    // end-of-file exception.
    FillMemFile(bad, Bytes({0, 0xFF, 0xFF, 0xFF, 0x0F}));
    CArchive ar(&bad, CArchive::load);
    EXPECT_EQ(ArchiveCause([&] { back.Load(ar); }), CArchiveException::endOfFile);
}

}  // namespace
}  // namespace kestrova::test
