#pragma once
// A place in the course (a sentence, a title, a question, the computer's
// message and the student's answer, a locution, a video paragraph, an
// exercise cell or item) packed into one 32-bit code, beside a glossary
// word, a flag and a text. Screens hand contexts to one another.
//
// Code bits (0 is the least significant):
//   29-31 kind (0 sentence or title, 1 computer message, 2 question,
//         3 locution, 4 video, 5 exercise)
//   0-7 word, 8-13 sentence; 14 short title, 15 long title (kind 0)
//   14-17 student's answer (1), 14-18 locution (3), 14-21 paragraph (4)
//   kind 5: 25-28 type, 17-24 number, 14-16 column, 8-13 line, or 8-10
//         item - 1 and 11-13 sub-item
#include "platform/fs/archive.h"
#include "platform/base/cstring.h"
#include "platform/base/object.h"
#include "platform/base/win_types.h"

class CContexte : public CObject {
    DECLARE_DYNAMIC(CContexte)

public:
    CContexte() { Reset(); }
    // A context naming sentence `sentence`.
    explicit CContexte(int sentence);
    explicit CContexte(DWORD code);
    CContexte(const CContexte& other) = default;
    CContexte& operator=(const CContexte& other) = default;
    ~CContexte() override = default;

    virtual CContexte* Clone() const;
    virtual BOOL IsValid() const;

    void Reset();

    DWORD GetCode() const { return m_dwCode; }
    void SetWord(int word) { set_bits(0, 8, word); }
    int GetWord() const { return bits(0, 8); }
    void SetSentence(int sentence) { set_bits(8, 6, sentence); }
    int GetSentence() const { return bits(8, 6); }
    // 8 short title, 9 long title, 10 sentence; otherwise the kind bits.
    void SetKind(int kind);
    int GetKind() const;
    void SetAnswer(int answer) { set_bits(14, 4, answer); }
    int GetAnswer() const { return bits(14, 4); }
    void SetLocution(int locution) { set_bits(14, 5, locution); }
    int GetLocution() const { return bits(14, 5); }
    void SetExercise(int type, int number);
    int GetExerciseType() const { return bits(25, 4); }
    int GetExerciseNumber() const { return bits(17, 8); }
    void SetExerciseCell(int column, int line);
    void SetColumn(int column) { set_bits(14, 3, column); }
    int GetColumn() const { return bits(14, 3); }
    void SetSubItem(int subItem);
    int GetSubItem() const { return bits(11, 3); }
    void SetItemNumber(int item);
    int GetItemNumber() const { return bits(8, 3) + 1; }
    void SetVideoParagraph(int paragraph);
    int GetVideoParagraph() const { return bits(14, 8); }

    int GetGlossaryIndex() const { return m_nGlossaryIndex; }
    void SetGlossaryIndex(int index) { m_nGlossaryIndex = index; }
    BYTE GetFlag() const { return m_bFlag; }
    void SetFlag(BYTE flag) { m_bFlag = flag; }
    CString GetText() const { return m_strText; }
    void SetText(const CString& text) { m_strText = text; }

    BOOL IsSentence() const;
    BOOL IsQuestion() const;
    BOOL IsStudentAnswer() const;
    BOOL IsLocution() const;
    BOOL IsVideo() const;
    BOOL IsExercise() const;
    BOOL IsType10Item() const;

    // What test mode shows when screens switch.
    static CString GetDebugText(const CContexte* context);

protected:
    int bits(int first, int count) const { return static_cast<int>((m_dwCode >> first) & ((1u << count) - 1)); }
    void set_bits(int first, int count, int value);
    // How many of the exclusive forms the code has.
    int form_count() const;

    DWORD m_dwCode = 0;
    int m_nGlossaryIndex = -1;
    BYTE m_bFlag = 0;
    CString m_strText;
};

// The exercise file handed to an exercise screen.
class CContexteExercice : public CContexte {
    DECLARE_DYNAMIC(CContexteExercice)

public:
    explicit CContexteExercice(int sentence = 0) : CContexte(sentence) {}
    CContexte* Clone() const override { return new CContexteExercice(*this); }

    CString m_strExercisePath;
};

// A place of the pronunciation training with its mode.
class CContextePronon : public CContexte {
    DECLARE_DYNAMIC(CContextePronon)

public:
    CContextePronon() = default;
    CContextePronon(const CContextePronon& other) = default;
    // The base fields; mode 1 and second value 0.
    CContextePronon& operator=(const CContexte& other);
    CContextePronon& operator=(const CContextePronon& other) = default;
    bool operator==(const CContextePronon& other) const;

    CContexte* Clone() const override { return new CContextePronon(*this); }
    BOOL IsValid() const override;
    DWORD GetMode() const { return m_dwMode; }

    DWORD m_dwMode = 1;
    DWORD m_dwSecond = 0;

    friend CArchive& operator<<(CArchive& ar, const CContextePronon& context);
    friend CArchive& operator>>(CArchive& ar, CContextePronon& context);
};

// The statistics screen's context; a clone is a plain CContexte.
class CContexteSynthese : public CContexte {
    DECLARE_DYNAMIC(CContexteSynthese)

public:
    CContexteSynthese() = default;
    BYTE m_bFromStatistics = 1;
};
