#pragma once
// The tracking events: small time-stamped records that every activity hands
// to the student record (CSuiviEleve::OnEvent), and their journal form.
//
// Journal record: u8 type code, u32 status and f64 date of the time stamp
// (local time, whole seconds), then the event's fields with no padding.
// Records carry no length: a reader must know every type's layout, which is
// why each class here writes its fields in one fixed order.
#include <map>
#include <vector>

#include "platform/fs/archive.h"
#include "platform/base/cstring.h"
#include "platform/base/ole_date_time.h"
#include "platform/base/win_types.h"
#include "tracking/archive_fields.h"
#include "tracking/view_links.h"

class EvtSuivi {
public:
    // Stamped with the current local date and time of the program clock.
    EvtSuivi();
    virtual ~EvtSuivi() = default;

    // Type code, time stamp, then the fields.
    virtual CArchive& Write(CArchive& ar) const;
    // The time stamp and the fields (the caller has read the type code).
    virtual CArchive& Read(CArchive& ar);
    virtual BYTE GetType() const = 0;

    COleDateTime m_time;

protected:
    virtual void WriteFields(CArchive&) const {}
    virtual void ReadFields(CArchive&) {}
};

// The concrete event of a code: the class names are the system's, the code
// the journal's.
template <BYTE Code, class Base>
class EvtOf : public Base {
public:
    static constexpr BYTE kType = Code;
    BYTE GetType() const override { return Code; }
};

// --- parameters (one byte each) ---
class EvtBaseParams : public EvtSuivi {
public:
    BYTE m_value = 0;

protected:
    void WriteFields(CArchive& ar) const override;
    void ReadFields(CArchive& ar) override;
};
class EvtSeuil : public EvtOf<20, EvtBaseParams> {};              // acceptance level 1..7
class EvtActivationReco : public EvtOf<21, EvtBaseParams> {};     // DialogMode
class EvtActivationRecoExo : public EvtOf<22, EvtBaseParams> {};  // RecoEnable

// --- dialogues ---
class EvtBaseDialogue : public EvtSuivi {};
class EvtDebutDialogue : public EvtOf<1, EvtBaseDialogue> {};
class EvtFinDialogue : public EvtOf<2, EvtBaseDialogue> {};
class EvtDebutDialogueComprehension : public EvtOf<3, EvtBaseDialogue> {};
class EvtFinDialogueComprehension : public EvtOf<4, EvtBaseDialogue> {};

class EvtQuestionDialogueFields : public EvtBaseDialogue {
public:
    BYTE m_expected = 0;   // position of the expected answer (0 in the spoken dialogue)
    WORD m_question = 0;
    // Per listed answer, the global sentence numbers of its parts.
    std::vector<std::vector<WORD>> m_answers;

protected:
    void WriteFields(CArchive& ar) const override;
    void ReadFields(CArchive& ar) override;
};
class EvtQuestionDialogue : public EvtOf<5, EvtQuestionDialogueFields> {};

class EvtDialogueFields : public EvtBaseDialogue {
public:
    WORD m_answer = 0;
    WORD m_part = 0;
    BYTE m_score = 0;

protected:
    void WriteFields(CArchive& ar) const override;
    void ReadFields(CArchive& ar) override;
};
class EvtDialogue : public EvtOf<6, EvtDialogueFields> {};

// --- pronunciation ---
class EvtBasePrononc : public EvtSuivi {};
class EvtDebutPrononcMots : public EvtOf<10, EvtBasePrononc> {};
class EvtFinPrononcMots : public EvtOf<11, EvtBasePrononc> {};
class EvtDebutPrononcPhrases : public EvtOf<12, EvtBasePrononc> {};
class EvtFinPrononcPhrases : public EvtOf<13, EvtBasePrononc> {};
class EvtPrononcFields : public EvtBasePrononc {
public:
    WORD m_item = 0;   // glossary word index or global sentence number
    BYTE m_level = 0;  // 1..7

protected:
    void WriteFields(CArchive& ar) const override;
    void ReadFields(CArchive& ar) override;
};
class EvtPrononc : public EvtOf<14, EvtPrononcFields> {};

// --- course and recognition ---
class EvtBaseCours : public EvtSuivi {};
class EvtDebutCours : public EvtOf<30, EvtBaseCours> {};
class EvtFinCours : public EvtOf<31, EvtBaseCours> {};

class EvtRecoErreurFields : public EvtSuivi {
public:
    DWORD m_code = 0;

protected:
    void WriteFields(CArchive& ar) const override;
    void ReadFields(CArchive& ar) override;
};
class EvtRecoErreur : public EvtOf<40, EvtRecoErreurFields> {};

// --- exercises ---
class EvtBaseExo : public EvtSuivi {};

class EvtDebutExo : public EvtBaseExo {
public:
    virtual BYTE GetExoType() const = 0;

    ExerciseContentSource* m_pView = nullptr;  // never archived
    BYTE m_number = 0;
    BYTE m_exoType = 0;

protected:
    void WriteFields(CArchive& ar) const final;
    void ReadFields(CArchive& ar) final;
    virtual void WriteContent(CArchive&) const {}
    virtual void ReadContent(CArchive&) {}
};

// Type 1: the partners of the left members, then of the right members.
class EvtDebutExoPairs : public EvtDebutExo {
public:
    std::vector<BYTE> m_leftPartners;
    std::vector<BYTE> m_rightPartners;

protected:
    void WriteContent(CArchive& ar) const override;
    void ReadContent(CArchive& ar) override;
};
// Types 2, 7, 9: a flag (recognition, or the mode for 9) and an order.
class EvtDebutExoOrder : public EvtDebutExo {
public:
    BYTE m_flag = 0;
    std::vector<BYTE> m_order;

protected:
    void WriteContent(CArchive& ar) const override;
    void ReadContent(CArchive& ar) override;
};
// Type 3: the zone of every label.
class EvtDebutExoZones : public EvtDebutExo {
public:
    std::vector<BYTE> m_zones;

protected:
    void WriteContent(CArchive& ar) const override;
    void ReadContent(CArchive& ar) override;
};
// Type 11: the crossword mode and the solution grid.
class EvtDebutExoGrid : public EvtDebutExo {
public:
    BYTE m_mode = 0;
    GridBytes m_grid;

protected:
    void WriteContent(CArchive& ar) const override;
    void ReadContent(CArchive& ar) override;
};

template <BYTE N, BYTE Code, class Base>
class EvtDebutExoOf : public EvtOf<Code, Base> {
public:
    EvtDebutExoOf() { this->m_exoType = N; }
    BYTE GetExoType() const override { return N; }
};
class EvtDebutExo1 : public EvtDebutExoOf<1, 50, EvtDebutExoPairs> {};
class EvtDebutExo2 : public EvtDebutExoOf<2, 53, EvtDebutExoOrder> {};
class EvtDebutExo3 : public EvtDebutExoOf<3, 56, EvtDebutExoZones> {};
class EvtDebutExo4 : public EvtDebutExoOf<4, 59, EvtDebutExo> {};
class EvtDebutExo5 : public EvtDebutExoOf<5, 62, EvtDebutExo> {};
class EvtDebutExo7 : public EvtDebutExoOf<7, 65, EvtDebutExoOrder> {};
class EvtDebutExo9 : public EvtDebutExoOf<9, 68, EvtDebutExoOrder> {};
class EvtDebutExo11 : public EvtDebutExoOf<11, 71, EvtDebutExoGrid> {};

class EvtFinExo : public EvtBaseExo {
public:
    BYTE m_checks = 0;
    BYTE m_score = 0;   // percent
    DWORD m_state = 1;  // held as 32 bits, archived as one byte

protected:
    void WriteFields(CArchive& ar) const override;
    void ReadFields(CArchive& ar) override;
};
class EvtFinExo1 : public EvtOf<51, EvtFinExo> {};
class EvtFinExo2 : public EvtOf<54, EvtFinExo> {};
class EvtFinExo3 : public EvtOf<57, EvtFinExo> {};
class EvtFinExo4 : public EvtOf<60, EvtFinExo> {};
class EvtFinExo5 : public EvtOf<63, EvtFinExo> {};
class EvtFinExo7 : public EvtOf<66, EvtFinExo> {};
class EvtFinExo9 : public EvtOf<69, EvtFinExo> {};
class EvtFinExo11 : public EvtOf<72, EvtFinExo> {};

class EvtExo : public EvtBaseExo {};
// Types 1, 2, 3: a byte vector of the answer.
class EvtExoBytes : public EvtExo {
public:
    std::vector<BYTE> m_items;

protected:
    void WriteFields(CArchive& ar) const override;
    void ReadFields(CArchive& ar) override;
};
// Types 4, 7, 9: one byte (the letter played, the selection; 255 for none).
class EvtExoByte : public EvtExo {
public:
    BYTE m_value = 0;

protected:
    void WriteFields(CArchive& ar) const override;
    void ReadFields(CArchive& ar) override;
};
// Type 5: the sentence typed, whether it is right, the wrong tries.
class EvtExoSentence : public EvtExo {
public:
    CString m_sentence;
    BYTE m_right = 0;
    BYTE m_wrongTries = 0;

protected:
    void WriteFields(CArchive& ar) const override;
    void ReadFields(CArchive& ar) override;
};
// Type 11: the student's grid.
class EvtExoGrid : public EvtExo {
public:
    GridBytes m_grid;

protected:
    void WriteFields(CArchive& ar) const override;
    void ReadFields(CArchive& ar) override;
};
class EvtExo1 : public EvtOf<52, EvtExoBytes> {};
class EvtExo2 : public EvtOf<55, EvtExoBytes> {};
class EvtExo3 : public EvtOf<58, EvtExoBytes> {};
class EvtExo4 : public EvtOf<61, EvtExoByte> {};
class EvtExo5 : public EvtOf<64, EvtExoSentence> {};
class EvtExo7 : public EvtOf<67, EvtExoByte> {};
class EvtExo9 : public EvtOf<70, EvtExoByte> {};
class EvtExo11 : public EvtOf<73, EvtExoGrid> {};

// --- video ---
class EvtBaseVideo : public EvtSuivi {};
class EvtDebutVideo : public EvtOf<80, EvtBaseVideo> {};
class EvtFinVideo : public EvtOf<81, EvtBaseVideo> {};
class EvtDebutVideoExFields : public EvtBaseVideo {
public:
    BYTE m_questionCount = 0;

protected:
    void WriteFields(CArchive& ar) const override;
    void ReadFields(CArchive& ar) override;
};
class EvtDebutVideoEx : public EvtOf<82, EvtDebutVideoExFields> {};

class EvtFinVideoExFields : public EvtBaseVideo {
public:
    BYTE m_right = 0;
    BYTE m_answered = 0;
    BYTE m_errors = 0;  // low byte of the errors of the questions answered right
    BYTE m_points = 0;

protected:
    void WriteFields(CArchive& ar) const override;
    void ReadFields(CArchive& ar) override;
};
class EvtFinVideoEx : public EvtOf<83, EvtFinVideoExFields> {};

class EvtQuestionVideoFields : public EvtBaseVideo {
public:
    BYTE m_number = 0;
    std::vector<BYTE> m_slots;
    VideoQuestionSource* m_pView = nullptr;  // never archived

protected:
    void WriteFields(CArchive& ar) const override;
    void ReadFields(CArchive& ar) override;
};
class EvtQuestionVideo : public EvtOf<84, EvtQuestionVideoFields> {};

class EvtFinQuestionVideoFields : public EvtBaseVideo {
public:
    BYTE m_checked = 1;
    BYTE m_errors = 0;
    std::vector<BYTE> m_chosen;

protected:
    void WriteFields(CArchive& ar) const override;
    void ReadFields(CArchive& ar) override;
};
class EvtFinQuestionVideo : public EvtOf<85, EvtFinQuestionVideoFields> {};

// Type code -> a new event of that type, stamped now, its fields at their
// defaults. Holds all 47 codes; filled before the program starts.
using EventCreator = EvtSuivi* (*)();
using EventFactoryMapType = std::map<BYTE, EventCreator>;
const EventFactoryMapType& EventFactoryMap();
// A new event of the code, or null for a code that is not an event.
EvtSuivi* CreateTrackingEvent(BYTE code);

// The journal's reader: the next record, or null at the clean end of the
// data. A code that is no event throws CArchiveException::badClass; a
// record cut short throws endOfFile. The caller owns the event.
EvtSuivi* ReadJournalRecord(CArchive& ar);
