// The dialogue screen kept in the frame's history: the asked questions and
// the answer font's size, which comes back two points larger.
#include <gtest/gtest.h>

#include "display/text/font_table.h"
#include "lessons/dialogue.h"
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

}  // namespace
