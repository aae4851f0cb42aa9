// The dialogue screen kept in the frame's history: the asked questions and
// the answer font's size, which comes back two points larger.
#include <gtest/gtest.h>

#include <memory>

#include "display/text/font_table.h"
#include "lessons/dialogue.h"
#include "lessons/dialogue_compre.h"
#include "platform/fs/archive.h"
#include "platform/fs/mem_file.h"

namespace {

class KeptDialogue : public CDialogue {
public:
    void SetAnswerFont(double points) {
        m_pAnswerFont = std::make_unique<CPolice>();
        m_pAnswerFont->CreateCopy(TableFont(9), 1.0f);
        m_pAnswerFont->SetSize(points, FALSE, TRUE);
    }
};

double Points(const CPolice* font) { return font->GetSize() * 0.1 / font->GetRatio(); }

TEST(DialogueArchive, AskedQuestionsAndTheFontSizePlusTwoPoints) {
    KeptDialogue stored;
    stored.Flow().m_asked = {1, 2, 5};
    stored.SetAnswerFont(11.0);
    const double before = Points(stored.GetAnswerFont());
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        stored.Serialize(ar);
        ar.Close();
    }
    file.SeekToBegin();
    KeptDialogue loaded;
    {
        CArchive ar(&file, CArchive::load);
        loaded.Serialize(ar);
        ar.Close();
    }
    EXPECT_EQ(loaded.Flow().m_asked, (std::vector<WORD>{1, 2, 5}));
    EXPECT_EQ(loaded.Flow().m_nextQuestion, 5);
    ASSERT_NE(loaded.GetAnswerFont(), nullptr);
    // Font heights are whole pixels: a size lands within half a point.
    EXPECT_NEAR(Points(loaded.GetAnswerFont()), before + 2.0, 0.5);
    EXPECT_GT(Points(loaded.GetAnswerFont()), before + 1.5);
    EXPECT_TRUE(loaded.KeepInHistory());
}

// The frame keeps a screen with WriteObject and reads it back with
// ReadObject: both dialogue screens must come back as themselves.
TEST(DialogueArchive, BothDialogueScreensGoThroughTheHistorysObjectArchive) {
    for (CRuntimeClass* kind : {RUNTIME_CLASS(CDialogue), RUNTIME_CLASS(CDialogueCompre)}) {
        SCOPED_TRACE(kind->m_lpszClassName);
        std::unique_ptr<CDialogue> stored(static_cast<CDialogue*>(kind->CreateObject()));
        stored->Flow().m_asked = {1, 3};
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            ASSERT_NO_THROW(ar.WriteObject(stored.get()));
            ar.Close();
        }
        file.SeekToBegin();
        CArchive ar(&file, CArchive::load);
        std::unique_ptr<CObject> loaded(ar.ReadObject(RUNTIME_CLASS(CVueBase)));
        ar.Close();
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(loaded->GetRuntimeClass(), kind);
        EXPECT_EQ(static_cast<CDialogue*>(loaded.get())->Flow().m_nextQuestion, 3);
    }
}

}  // namespace
