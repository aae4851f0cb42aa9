/*
 * Pins the journal bytes of tracking events and checks that ReadJournalRecord turns them back into
 * equal events or stops with an archive exception. A record is a 13-byte head, the code and the
 * time stamp, followed by the event's fields with the low byte first. The layout test writes,
 * reads and writes again; the factory test checks which codes can be created and with what
 * defaults, on which the reader's choice of type rests. ReadFailure runs a damaged journal to its
 * end and reports how reading stopped.
 */
#include "tracking/tracking_events.h"

#include <functional>
#include <memory>
#include <set>

#include "platform/base/exceptions.h"
#include "tests/tracking/tracking_fixture.h"

namespace kestrova::test {
namespace {

// Gives m_pView a real address, so that a pointer slipping into the journal would change the
// expected bytes.
struct FakeExerciseView : ExerciseContentSource {
    SuiviExo* CreateSuiviExo() override { return nullptr; }
};
struct FakeVideoView : VideoQuestionSource {
    void GetQuestion(BYTE, CString&, CStringArray&, BYTE&) override {}
};

// make returns a raw pointer that the test loop takes over. std::function lets each lambda return
// its own event type, converted to EvtSuivi*.
struct LayoutCase {
    const char* name;
    std::function<EvtSuivi*()> make;
    std::string bytes;  // after the 13-byte head
};

std::string Repeat(int byte, int n) { return std::string(static_cast<size_t>(n), static_cast<char>(byte)); }

// Takes the clock from TrackingTest: an event is stamped when constructed, and the expected heads
// match only while that clock stands still.
class EventLayout : public TrackingTest {};

TEST_F(EventLayout, EveryKindOfFieldAsTheJournalHoldsIt) {
    // Static, so that the lambdas can use the views without capturing them.
    static FakeExerciseView exerciseView;
    static FakeVideoView videoView;
    const LayoutCase cases[] = {
        {"no fields: the head alone", [] { return new EvtDebutDialogue(); }, ""},
        {"EvtFinCours", [] { return new EvtFinCours(); }, ""},
        {"EvtSeuil: one byte",
         [] {
             auto* e = new EvtSeuil();
             e->m_value = 4;
             return e;
         },
         Bytes({4})},
        {"EvtDialogue: u16 answer, u16 part, u8 score",
         [] {
             auto* e = new EvtDialogue();
             e->m_answer = 2;
             e->m_part = 1;
             e->m_score = 85;
             return e;
         },
         Bytes({2, 0, 1, 0, 85})},
        {"EvtQuestionDialogue: two answers of one and three parts",
         [] {
             // Counts are u32 and numbers u16: the outer 2, then 1 and 12, then 3 with 13, 14 and
             // 0x0102, which is stored as 2, 1.
             auto* e = new EvtQuestionDialogue();
             e->m_expected = 1;
             e->m_question = 7;
             e->m_answers = {{12}, {13, 14, 0x0102}};
             return e;
         },
         Bytes({1, 7, 0, 2, 0, 0, 0, 1, 0, 0, 0, 12, 0, 3, 0, 0, 0, 13, 0, 14, 0, 2, 1})},
        {"EvtPrononc: u16 item, u8 level",
         [] {
             auto* e = new EvtPrononc();
             e->m_item = 300;
             e->m_level = 5;
             return e;
         },
         Bytes({0x2C, 0x01, 5})},
        {"EvtRecoErreur: u32",
         [] {
             auto* e = new EvtRecoErreur();
             e->m_code = 0x01020003;
             return e;
         },
         Bytes({3, 0, 2, 1})},
        {"EvtDebutExo1: number, type, two byte vectors; the view stays out",
         [] {
             // The type byte 1 after the number comes from the constructor; the case does not set
             // it.
             auto* e = new EvtDebutExo1();
             e->m_pView = &exerciseView;
             e->m_number = 3;
             e->m_leftPartners = {1, 0};
             e->m_rightPartners = {1, 0};
             return e;
         },
         Bytes({3, 1, 2, 0, 0, 0, 1, 0, 2, 0, 0, 0, 1, 0})},
        {"EvtDebutExo7: number, type, flag, order",
         [] {
             auto* e = new EvtDebutExo7();
             e->m_number = 2;
             e->m_flag = 1;
             e->m_order = {2, 0, 1};
             return e;
         },
         Bytes({2, 7, 1, 3, 0, 0, 0, 2, 0, 1})},
        {"EvtDebutExo4: number and type only",
         [] {
             auto* e = new EvtDebutExo4();
             e->m_number = 9;
             return e;
         },
         Bytes({9, 4})},
        {"EvtDebutExo11: a 9 x 9 grid is u32 9, u32 9 and 81 bytes",
         [] {
             // The cells have no count of their own: the reader must take it from the two
             // dimensions, 9 * 9 = 81.
             auto* e = new EvtDebutExo11();
             e->m_number = 1;
             e->m_mode = 1;
             e->m_grid.first = 9;
             e->m_grid.second = 9;
             e->m_grid.cells.assign(81, 'A');
             return e;
         },
         Bytes({1, 11, 1, 9, 0, 0, 0, 9, 0, 0, 0}) + Repeat('A', 81)},
        {"EvtFinExo3: the 32-bit state as one byte (16 bytes in all)",
         [] {
             // A state above 255 would not survive the journal, since one byte is all it gets
             // there.
             auto* e = new EvtFinExo3();
             e->m_checks = 2;
             e->m_score = 75;
             e->m_state = 6;
             return e;
         },
         Bytes({2, 75, 6})},
        {"EvtExo1: an empty byte vector is four zero bytes",
         [] { return new EvtExo1(); }, Bytes({0, 0, 0, 0})},
        {"EvtExo4: the letter",
         [] {
             auto* e = new EvtExo4();
             e->m_value = 'e';
             return e;
         },
         Bytes({'e'})},
        {"EvtExo5: a 300-character sentence takes 0xFF and a u16 length",
         [] {
             // 300 does not fit the single length byte, so 0xFF announces a u16 length, 0x012C,
             // stored as 0x2C, 0x01.
             auto* e = new EvtExo5();
             e->m_sentence = CString(std::string(300, 's'));
             e->m_right = 1;
             e->m_wrongTries = 2;
             return e;
         },
         Bytes({0xFF, 0x2C, 0x01}) + Repeat('s', 300) + Bytes({1, 2})},
        {"EvtExo5: a short sentence takes one length byte",
         [] {
             // The two trailing zeros are m_right and m_wrongTries, left at their defaults.
             auto* e = new EvtExo5();
             e->m_sentence = "Hi";
             return e;
         },
         Bytes({2, 'H', 'i', 0, 0})},
        {"EvtExo11: the student's grid",
         [] {
             auto* e = new EvtExo11();
             e->m_grid.first = 2;
             e->m_grid.second = 1;
             e->m_grid.cells = {'a', 'b'};
             return e;
         },
         Bytes({2, 0, 0, 0, 1, 0, 0, 0, 'a', 'b'})},
        {"EvtDebutVideoEx: the question count",
         [] {
             auto* e = new EvtDebutVideoEx();
             e->m_questionCount = 6;
             return e;
         },
         Bytes({6})},
        {"EvtFinVideoEx: four bytes",
         [] {
             auto* e = new EvtFinVideoEx();
             e->m_right = 3;
             e->m_answered = 4;
             e->m_errors = 1;
             e->m_points = 2;
             return e;
         },
         Bytes({3, 4, 1, 2})},
        {"EvtQuestionVideo: number and slots; the view stays out",
         [] {
             auto* e = new EvtQuestionVideo();
             e->m_pView = &videoView;
             e->m_number = 2;
             e->m_slots = {1, 0xFE};
             return e;
         },
         Bytes({2, 2, 0, 0, 0, 1, 0xFE})},
        {"EvtFinQuestionVideo: checked, errors, chosen positions",
         [] {
             // m_checked is not set here; the leading 1 is its default.
             auto* e = new EvtFinQuestionVideo();
             e->m_errors = 2;
             e->m_chosen = {0, 2};
             return e;
         },
         Bytes({1, 2, 2, 0, 0, 0, 0, 2})},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<EvtSuivi> event(c.make());
        std::string written = Archived([&](CArchive& ar) { event->Write(ar); });
        EXPECT_EQ(written, Head(event->GetType()) + c.bytes);

        // Read back through the journal reader, it writes the same bytes.
        CMemFile file;
        FillMemFile(file, written);
        CArchive ar(&file, CArchive::load);
        std::unique_ptr<EvtSuivi> back(ReadJournalRecord(ar));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->GetType(), event->GetType());
        // Comparing the rewritten bytes covers the stamp and the stored fields at once, without an
        // equality operator on the events.
        EXPECT_EQ(Archived([&](CArchive& out) { back->Write(out); }), written);
        // Data that ends exactly between two records gives null; an end inside a record throws
        // instead.
        EXPECT_EQ(ReadJournalRecord(ar), nullptr);  // the clean end
    }
}

TEST_F(EventLayout, TheStampIsTheClockInWholeSecondsOfLocalTime) {
    // The event must be created after the clock is set. The .6 s is cut off, not rounded up:
    // 36526.5 is exactly noon, and rounding would give 12:00:01.
    clock::use_manual(kNoonY2K * 1000000 + 600'000);  // .6 s past noon
    EvtFinDialogue e;
    EXPECT_EQ(e.m_time.m_dt, 36526.5);
    EXPECT_EQ(e.m_time.GetStatus(), COleDateTime::valid);
}

TEST(EventFactory, HoldsTheFortySevenCodesWithTheirDefaults) {
    std::set<int> expected = {1, 2, 3, 4, 5, 6, 10, 11, 12, 13, 14, 20, 21, 22, 30, 31, 40, 80, 81, 82, 83, 84, 85};
    // The list above has 23 codes and this range adds 24, three for each of eight exercise types.
    for (int code = 50; code <= 73; ++code) expected.insert(code);
    ASSERT_EQ(expected.size(), 47u);
    std::set<int> found;
    for (const auto& [code, create] : EventFactoryMap()) {
        std::unique_ptr<EvtSuivi> e(create());
        // The map's key and the event's own code are separate values; if they differed, a record
        // would be read back as another type.
        EXPECT_EQ(e->GetType(), code);
        found.insert(code);
    }
    EXPECT_EQ(found, expected);
    // 7 and 74 lie just past the ends of two runs of codes. An unknown code gives null here, while
    // the journal reader turns it into badClass.
    EXPECT_EQ(CreateTrackingEvent(7), nullptr);
    EXPECT_EQ(CreateTrackingEvent(74), nullptr);

    // The exercise start of type N says N; an end says state 1; a question
    // end says checked; a grid is 1 x 1.
    const std::pair<int, int> starts[] = {{50, 1}, {53, 2}, {56, 3}, {59, 4}, {62, 5}, {65, 7}, {68, 9}, {71, 11}};
    for (auto [code, type] : starts) {
        std::unique_ptr<EvtSuivi> e(CreateTrackingEvent(static_cast<BYTE>(code)));
        auto* start = dynamic_cast<EvtDebutExo*>(e.get());
        ASSERT_TRUE(start) << code;
        EXPECT_EQ(start->GetExoType(), type);
        EXPECT_EQ(start->m_exoType, type);
        std::unique_ptr<EvtSuivi> end(CreateTrackingEvent(static_cast<BYTE>(code + 1)));
        ASSERT_TRUE(dynamic_cast<EvtFinExo*>(end.get())) << code + 1;
        EXPECT_EQ(dynamic_cast<EvtFinExo*>(end.get())->m_state, 1u);
        std::unique_ptr<EvtSuivi> answer(CreateTrackingEvent(static_cast<BYTE>(code + 2)));
        EXPECT_TRUE(dynamic_cast<EvtExo*>(answer.get())) << code + 2;
    }
    std::unique_ptr<EvtSuivi> q(CreateTrackingEvent(85));
    EXPECT_EQ(dynamic_cast<EvtFinQuestionVideo*>(q.get())->m_checked, 1);
    std::unique_ptr<EvtSuivi> g(CreateTrackingEvent(73));
    const GridBytes& grid = dynamic_cast<EvtExo11*>(g.get())->m_grid;
    // The reference points into the event held by g. A product of 1 is possible only when both
    // dimensions are 1.
    EXPECT_EQ(grid.first * grid.second, 1u);
}

// Reads records until the reader returns null and gives none, or returns the cause of the archive
// exception. Any other exception, such as a failed huge allocation, passes through and fails the
// test.
int ReadFailure(const std::string& bytes) {
    CMemFile file;
    FillMemFile(file, bytes);
    CArchive ar(&file, CArchive::load);
    try {
        // The temporary unique_ptr frees each record as soon as the condition has been tested.
        while (std::unique_ptr<EvtSuivi>(ReadJournalRecord(ar))) {
        }
    } catch (CArchiveException* e) {
        // The exception is thrown by pointer and must be released with Delete, so the cause is
        // copied first.
        int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return CArchiveException::none;
}

TEST_F(EventLayout, DamagedJournalsThrowTheArchiveExceptionAndNeverAllocateWhatACountClaims) {
    struct Case {
        const char* name;
        std::string bytes;
        int cause;
    };
    // The counts claim far more than the stream holds. The overflowing grid has both sides at
    // 0xFFFFFFFF, whose product wraps to 1 in 32 bits; the 3 x 3 grid needs 9 cells and has 2. The
    // long string steps from 0xFF through 0xFFFF to a u32 length of 0x7FFFFFFF. The short head
    // keeps the code and 8 of the 12 time bytes.
    const Case cases[] = {
        {"a code that is no event", Head(7), CArchiveException::badClass},
        {"a head cut short", Head(1).substr(0, 9), CArchiveException::endOfFile},
        {"a byte vector claiming 4 G entries", Head(52) + Bytes({0xFF, 0xFF, 0xFF, 0xFF}), CArchiveException::endOfFile},
        {"a vector of vectors claiming 1 G inner vectors",
         Head(5) + Bytes({0, 1, 0, 0xFF, 0xFF, 0xFF, 0x3F}), CArchiveException::endOfFile},
        {"a grid whose product overflows 32 bits",
         Head(73) + Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}), CArchiveException::endOfFile},
        {"a grid larger than the stream", Head(73) + Bytes({3, 0, 0, 0, 3, 0, 0, 0, 1, 2}),
         CArchiveException::endOfFile},
        {"a string longer than the stream", Head(64) + Bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}),
         CArchiveException::endOfFile},
        {"a good record, then one cut short", Head(1) + Head(6) + Bytes({1, 0}), CArchiveException::endOfFile},
    };
    for (const Case& c : cases) EXPECT_EQ(ReadFailure(c.bytes), c.cause) << c.name;
    // The counterpart to the damaged cases: two whole records and a clean end must report no
    // cause.
    EXPECT_EQ(ReadFailure(Head(1) + Head(2)), CArchiveException::none);
}

}  // namespace
}  // namespace kestrova::test
