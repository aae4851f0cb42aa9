// The student record's two heavy paths: a day of many journal events
// appended and committed, and the opening of a tracking file that holds 30
// days of journal. Files live in a folder of the build tree.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/base/clock.h"
#include "platform/base/message_box.h"
#include "tracking/spoken_records.h"
#include "tracking/student_record.h"
#include "tracking/tracking_events.h"
#include "tracking/tracking_host.h"

namespace {

namespace fs = std::filesystem;

// Noon UTC on 1 January 2000, in seconds since 1970. The clock takes microseconds, hence the
// factor 1000000 where it is set. Noon keeps whole-day steps well away from a change of date.
constexpr int64_t kNoonY2K = 946728000;

struct BenchHost : TrackingHost {
    CString writable;
    // Thirty matches the 30 days that BM_OpenThirtyDays writes. GetProfileInt returns it for
    // "TrackingTime" in whatever section, and gives other entries the caller's default.
    int trackingTime = 30;
    CString GetWritableFolder() override { return writable; }
    int GetProfileInt(LPCSTR, LPCSTR entry, int def) override {
        return std::string(entry) == "TrackingTime" ? trackingTime : def;
    }
    void WriteProfileInt(LPCSTR, LPCSTR, int) override {}
    CString GetSentenceText(WORD) override { return "Where is the station, please?"; }
    UINT GetQuestionCount() override { return 40; }
    // Answers as if the student had chosen a name, with no dialog. The fixed folder must agree
    // with the path whose size BM_OpenThirtyDays reads, Users/BENCH00.
    INT_PTR RunNameDialog(const CString& users, BOOL, CString& tracking, CString& folder) override {
        folder = "BENCH00\\";
        tracking = users + folder;
        return IDOK;
    }
};

// The student record is declared last and so destroyed first, because it is given pointers to the
// three records above it.
struct Records {
    CSuiviDialogue dialogue;
    CSuiviPrononciation prononc;
    CSuiviVideo video;
    std::unique_ptr<CSuiviEleve> eleve;

    // The records are attached before Init, and the course is opened last. Calling this again
    // replaces the student record but keeps the same three records.
    void Open() {
        eleve = std::make_unique<CSuiviEleve>();
        eleve->SetRecords(&dialogue, &prononc, &video);
        CString users = "Users\\";
        eleve->Init(2, users);  // a named student at level 2: journal and day copies
        eleve->OpenCourse("ANG10001", "Bench course");
    }
};

// A dialogue's traffic: a question, then a scored answer part.
void SendEvents(CSuiviEleve& eleve, int count) {
    // One opening event is sent on top of count. The loop then sends pairs, so count = 10000 gives
    // 5000 questions and 5000 answers, and an odd count is rounded down.
    eleve.OnEvent(EvtDebutDialogue());
    for (int i = 0; i + 1 < count; i += 2) {
        EvtQuestionDialogue q;
        // Stays within the 40 questions the host reports. As i is even, the numbers are odd: i = 0
        // gives 1, i = 38 gives 39 and i = 40 gives 1 again.
        q.m_question = static_cast<WORD>(1 + i % 40);
        q.m_answers = {{static_cast<WORD>(1 + i % 500), 2}, {3}};
        eleve.OnEvent(q);
        EvtDialogue a;
        a.m_answer = 1;
        a.m_part = 1;
        // Scores run from 14 to 98 in steps of 2, since i is even: i = 84 gives 98 and i = 86
        // starts again at 14.
        a.m_score = static_cast<BYTE>(14 + i % 86);
        eleve.OnEvent(a);
    }
}

class Fixture {
public:
    Fixture() {
        // The time zone is fixed before a record is opened, so the clock values fall on the same
        // calendar days on every machine; tzset makes the C library take up the change.
        setenv("TZ", "UTC", 1);
        tzset();
        // Message boxes are answered at once with OK, so none can hold up a run.
        kestrova::set_message_box_hook([](const kestrova::MessageBoxRequest&) { return IDOK; });
        SetTrackingHost(&host);
    }
    // Empties the folder and points the host at it, so it must come before Records::Open. The
    // trailing slash is needed because folder names are appended to this path as plain text.
    void Fresh(const char* name) {
        folder = fs::path(KESTROVA_BINARY_DIR) / "bench-work" / name;
        fs::remove_all(folder);
        fs::create_directories(folder);
        host.writable = CString((folder.string() + "/").c_str());
    }
    BenchHost host;
    fs::path folder;
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_AppendEventsAndCommit(benchmark::State& state) {
    Fixture& f = fixture();
    int events = static_cast<int>(state.range(0));
    for (auto _ : state) {
        // Clearing the folder and opening the record are left out of the time, as is the record's
        // destruction below; sending the events and Save are what is measured.
        state.PauseTiming();
        f.Fresh("append");
        kestrova::clock::use_manual(kNoonY2K * 1000000);
        Records r;
        r.Open();
        state.ResumeTiming();
        SendEvents(*r.eleve, events);
        r.eleve->Save();  // the records written and the whole file committed
        state.PauseTiming();
        r.eleve.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * events);
}
BENCHMARK(BM_AppendEventsAndCommit)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_OpenThirtyDays(benchmark::State& state) {
    Fixture& f = fixture();
    int perDay = static_cast<int>(state.range(0));
    f.Fresh("thirty");
    // Day -29 to day 0 makes 30 days ending at kNoonY2K. The clock is set before each opening, and
    // the folder is not cleared between days, so they gather in one tracking file.
    for (int day = -29; day <= 0; ++day) {
        kestrova::clock::use_manual((kNoonY2K + day * 86400) * 1000000);
        Records r;
        r.Open();
        SendEvents(*r.eleve, perDay);
    }
    state.counters["file_bytes"] =
        static_cast<double>(fs::file_size(f.folder / "Users" / "BENCH00" / "course.fup"));
    // The clock still stands at the last day written, so each timed opening sees the same date.
    for (auto _ : state) {
        Records r;
        r.Open();
        benchmark::DoNotOptimize(r.eleve->GetLocutions().size());
        state.PauseTiming();
        r.eleve.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenThirtyDays)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
