#pragma once
// CDialogueCompre: the comprehension dialogue. The questions are those of
// CDialogue, but the screen proposes one right answer among wrong answers
// of other questions ("QcmAnswe.lst" of the course), in an order drawn from
// the runtime generator seeded with the time, and the student picks the
// right one by voice or by click. The score grows with the wrong answers.
#include <vector>

#include "lessons/dialogue.h"
#include "lessons/dialogue_rules.h"

class CDialogueCompre : public CDialogue {
    DECLARE_SERIAL(CDialogueCompre)
public:
    CDialogueCompre();
    ~CDialogueCompre() override = default;

    void Serialize(CArchive& ar) override;
    BOOL Enter() override;
    void PrepareQuestionTexts(int& questionLines, int& answerLines, int& commentLines, const CRect& column) override;
    void ColourAnswerParts() override;
    void CreateAnswerTexts() override;
    int GetMaxAnswerCount() override;

    // Reads the wrong-answer count and the answer file; FALSE (the dialogue
    // goes home) when the file cannot be opened.
    BOOL LoadAnswerFile();

    const std::vector<WORD>& GetProposals() const { return m_proposals; }
    int GetWrongAnswerCount() const { return m_nWrong; }
    WORD GetRejected() const { return m_nRejected; }
    // Where the proposal texts come from: (question, answer, part) per text.
    struct PartOf {
        WORD question, answer, part;
    };
    const std::vector<PartOf>& GetProposalParts() const { return m_parts; }

protected:
    WORD AnswerCount(WORD question) override;
    bool RecoPrepareAnswerPart(WORD answer, WORD part) override;
    void SendQuestionEvent(WORD question) override;
    bool OwnScoring() override { return true; }
    int ScorePart() override;
    afx_msg void OnLButtonDown(UINT flags, CPoint point);
    DECLARE_MESSAGE_MAP()

    int RightIndex() const;

    int m_nWrong = 0;
    std::vector<kestrova::lessons::CCompreInfo> m_records;
    std::vector<WORD> m_proposals;
    WORD m_nRejected = 0;
    BOOL m_bRestored = FALSE;
    std::vector<PartOf> m_parts;
};
