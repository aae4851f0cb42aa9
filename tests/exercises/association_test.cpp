// The association tab without a window: the shuffle from the clock's
// second, pairing, the completion rule, Check, the solution and the
// history record.
#include "exercises/association.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/config/context.h"
#include "platform/afx/afx.h"
#include "platform/base/clock.h"
#include "platform/registry/registry.h"
#include "tests/exercises/archive_bytes.h"
#include "tests/exercises/support/tab_fixture.h"
#include "tracking/exercise_content.h"

namespace kestrova::test {
namespace {

// SRCn belongs with DESTn. The tests use indices from 0, so coffee is left 0 and its partner is
// the first DEST wherever the shuffle puts it.
const char kPairs[] =
    "[Type1]\nTYPE=Normal\nSRC1=coffee\nSRC2=tea\nSRC3=milk\nSRC4=ticket\nSRC5=train\n"
    "DEST1=caf\xE9\nDEST2=th\xE9\nDEST3=lait\nDEST4=billet\nDEST5=train\n";

class Association : public TabFixture {
protected:
    Association() : TabFixture("Association") {}
    void SetUp() override {
        // The base fixture is set up first and the clock set after it, so this second is the one
        // in force when a test opens its exercise.
        TabFixture::SetUp();
        // The second the exercise loads seeds its shuffle: 1.
        clock::use_manual(1'000'000);
    }
    void TearDown() override {
        clock::use_real();
        TabFixture::TearDown();
    }
    std::unique_ptr<CType1> Open(const std::string& body) {
        return OpenTab<CType1>("Type1.001", body);
    }
};

std::vector<std::string> Texts(const std::vector<CMembreAssociation>& column) {
    std::vector<std::string> out;
    for (const auto& m : column) out.emplace_back(m.m_strText.GetString());
    return out;
}

TEST_F(Association, TheClocksSecondSeedsTheRightColumn) {
    auto view = Open(kPairs);
    EXPECT_EQ(Texts(view->Right()), (std::vector<std::string>{"billet", "caf\xE9", "th\xE9", "train", "lait"}));
    EXPECT_EQ(view->GetTimeAllowance(), 5000u);
    // The caller owns the returned object, hence the unique_ptr. The cast below only borrows it.
    std::unique_ptr<SuiviExo> content(view->CreateSuiviExo());
    auto* pairs = dynamic_cast<SuiviExo1*>(content.get());
    ASSERT_NE(pairs, nullptr);
    // Each entry is the left index its right member belongs to: billet is DEST4, so 3, and café is
    // DEST1, so 0. The next test uses the inverse, from left to right.
    EXPECT_EQ(pairs->m_partners, (std::vector<BYTE>{3, 0, 1, 4, 2}));
    EXPECT_EQ(std::string(pairs->m_right[0].GetString()), "billet");
}

TEST_F(Association, SwappedPairsCountACheckAndRightPairsSolveWithout) {
    auto view = Open(kPairs);
    // Left i belongs with right partner: 1 2 4 0 3. Pair 0 and 1 swapped.
    const int right[] = {1, 2, 4, 0, 3};
    // Coffee goes to thé at right 2, and tea then takes café at right 1. The other three pairs are
    // right.
    view->MakePair(0, right[1]);
    EXPECT_EQ(view->GetState(), 3);
    view->MakePair(1, right[0]);
    for (int l = 2; l < 5; ++l) view->MakePair(l, right[l]);
    // No Check is pressed here: making the last missing pair runs the check by itself.
    EXPECT_EQ(view->GetChecks(), 1);  // all paired, not all right
    EXPECT_EQ(view->GetWrongCount(), 2);
    EXPECT_EQ(view->Left()[0].m_colour, RGB(255, 0, 0));
    EXPECT_EQ(view->Left()[2].m_colour, RGB(0, 128, 0));
    // Three of the five pairs are right, 3 / 5 = 0.6.
    EXPECT_FLOAT_EQ(view->GetScore(), 0.6f);

    // Undo the wrong ones and pair them right: solved, no further check.
    view->Unpair(0, 0);
    EXPECT_EQ(view->GetWrongCount(), 1);
    // Left 1 still holds right 1, the place left 0 needs. Moving it to right 2 frees that place,
    // so the next call completes the set with no wrong pair left.
    view->MakePair(1, right[1]);  // its wrong pair is undone first
    view->MakePair(0, right[0]);
    // State 6 is reached by solving, while the solution shown by OnFinish ends in state 5 in the
    // next test.
    EXPECT_EQ(view->GetState(), 6);
    EXPECT_EQ(view->GetChecks(), 1);
    EXPECT_EQ(view->GetPairsCount(), 5);
}

TEST_F(Association, PairingAPairedMemberMovesItAndTheSolutionPairsAll) {
    auto view = Open(kPairs);
    view->MakePair(0, 4);
    view->MakePair(1, 4);  // right 4 leaves left 0
    EXPECT_EQ(view->Left()[0].m_nPairing, -1);
    EXPECT_EQ(view->Left()[1].m_nPairing, 4);
    // A pairing is kept on both sides, each member holding the other's index and -1 when free. A
    // move has to update three members: the old left, the new left and the right one.
    EXPECT_EQ(view->Right()[4].m_nPairing, 1);
    EXPECT_EQ(view->GetPairsCount(), 1);

    // The solution also replaces the wrong pair standing at left 1, and it counts no check
    // although all five become paired.
    view->OnFinish();
    EXPECT_EQ(view->GetState(), 5);
    EXPECT_EQ(view->GetChecks(), 0);
    for (const auto& m : view->Left()) EXPECT_EQ(m.m_nPairing, m.m_nPartner);
    EXPECT_EQ(view->GetPairsCount(), 5);
}

TEST_F(Association, TheHistoryRecordByteForByteAndBounds) {
    auto view = Open("[Type1]\nTYPE=Opposite\nSRC1=a\nSRC2=b\nDEST1=x\nDEST2=y\n");
    EXPECT_TRUE(view->IsOpposite());
    // Read from the view, not written as a number, so the test holds whichever way the two right
    // members were shuffled.
    const int p0 = view->Left()[0].m_nPartner;
    view->MakePair(0, p0);
    // The qualified call writes the base class's part alone. It serves as the prefix of the
    // expected bytes, so only this class's own part is spelled out below.
    const std::string base = Archived([&](CArchive& ar) { view->CTypeBase::Serialize(ar); });
    const std::string bytes = Archived([&](CArchive& ar) { view->Serialize(ar); });
    // One member's record: partner, pairing and colour in four little-endian bytes each, then the
    // text after its length byte. "a" makes 12 + 1 + 1 = 14 bytes, and a pairing of -1 becomes FF
    // FF FF FF.
    auto member = [](int partner, int pairing, COLORREF colour, const char* text) {
        return U32(static_cast<unsigned>(partner)) + U32(static_cast<unsigned>(pairing)) + U32(colour) + Str(text);
    };
    const auto& L = view->Left();
    const auto& R = view->Right();
    const std::string expected = base + U32(2) + member(L[0].m_nPartner, p0, 0, "a") +
                                 member(L[1].m_nPartner, -1, 0, "b") + U32(2) +
                                 member(R[0].m_nPartner, R[0].m_nPairing, 0, R[0].m_strText.GetString()) +
                                 member(R[1].m_nPartner, R[1].m_nPairing, 0, R[1].m_strText.GetString()) + U32(0) + U32(1) +
                                 U32(1);
    EXPECT_EQ(bytes, expected);

    // This object never opens an exercise file, so what it holds after loading comes from the
    // bytes alone.
    CType1 back;
    LoadFrom(bytes, [&](CArchive& ar) { back.Serialize(ar); });
    EXPECT_EQ(back.GetPairsCount(), 1);
    EXPECT_EQ(back.Left()[0].m_nPairing, p0);
    EXPECT_TRUE(back.IsOpposite());

    // Thirteen members, or a partner past the other column: refused.
    for (const std::string& tail : {U32(13), U32(1) + member(5, -1, 0, "a")}) {
        CType1 damaged;
        EXPECT_EQ(ArchiveCause([&] {
                      LoadFrom(base + tail + U32(0) + U32(0) + U32(0) + U32(0),
                               [&](CArchive& ar) { damaged.Serialize(ar); });
                  }),
                  CArchiveException::badIndex);
    }
}

TEST_F(Association, AFileWithoutSourcesIsRefused) {
    // Built by hand, not through Open, so that the exception from SetContext can be caught here.
    // The file has a DEST but no SRC.
    auto view = std::make_unique<CType1>();
    view->SetScreenLink(&link_);
    CContexteExercice context;
    context.m_strExercisePath = folder_.write("Type1.004", "[Type1]\nDEST1=x\n").string().c_str();
    bool thrown = false;
    try {
        view->SetContext(&context);
    } catch (CUserException* e) {
        // The exception is thrown as a pointer, so the handler has to release it with Delete.
        e->Delete();
        thrown = true;
    }
    EXPECT_TRUE(thrown);
}

}  // namespace
}  // namespace kestrova::test
