#include "tracking/catalogue_host.h"

#include <memory>

#include "core/storage/storage_stack.h"
#include "tests/tracking/tracking_fixture.h"
#include "tracking/spoken_records.h"
#include "tracking/student_record.h"

namespace kestrova::test {
namespace {

// The student record over the real catalogue of a course without exercises.
class CatalogueTracking : public TrackingTest {
protected:
    CatalogueTracking() {
        catalogue.Load(host.writable + "Course\\EXERCICE.INI");  // missing: no exercise of any type
        SetTrackingHost(&catalogueHost);
    }
    struct Host : CatalogueTrackingHost {
        using CatalogueTrackingHost::CatalogueTrackingHost;
        CString writable;
        CString GetWritableFolder() override { return writable; }
    };
    CListeExercice catalogue;
    Host catalogueHost{&catalogue};
};

TEST_F(CatalogueTracking, TheExercicesStreamOfAFreshCourse) {
    catalogueHost.writable = host.writable;
    {
        CSuiviEleve record;
        CString users;
        record.Init(0, users);
        record.OpenCourse("ANG10001", "C");
        EvtDebutExo7 start;
        record.OnEvent(start);
        clock::advance_ms(45'000);
        record.OnEvent(EvtFinExo7());
    }
    StorageStack root;
    root.OpenFile(host.writable + "Tracking\\Default\\course.fup", FALSE, TRUE, FALSE);
    root.OpenStorage("ANG10001", FALSE, TRUE);
    CStream s;
    s.OpenStream(root.GetTop(), "Exercices", FALSE);
    std::string bytes(s.GetLength(), '\0');
    s.Read(bytes.data(), static_cast<UINT>(bytes.size()));

    // u32 11 types; each: current 0, time (status 0, f64), one record (no
    // parts: u32 0, best 0.0f, u32 0); then the video tally and time.
    auto type = [](const std::string& time) {
        return Bytes({0, 0, 0, 0}) + Bytes({0, 0, 0, 0}) + time + Bytes({1, 0, 0, 0}) + std::string(12, '\0');
    };
    const std::string zero(8, '\0');
    // The time of type 7 in the course group: the end's date minus the
    // start's, 45 s apart (the day numbers' difference, not 45 / 86400).
    double days = (COleDateTime::GetCurrentTime() - COleDateTime(36526.5)).m_span;
    EXPECT_NEAR(days * 86400, 45, 1e-6);
    std::string spent = Archived([&](CArchive& ar) { ar << days; });
    std::string expected = Bytes({11, 0, 0, 0});
    for (int t = 1; t <= 11; ++t) expected += type(t == 7 ? spent : zero);
    expected += std::string(12, '\0') + Bytes({0, 0, 0, 0}) + zero;
    EXPECT_EQ(bytes, expected);
    EXPECT_EQ(bytes.size(), 380u);
}

}  // namespace
}  // namespace kestrova::test
