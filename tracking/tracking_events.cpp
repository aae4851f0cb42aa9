/*
 * Turns tracking events into journal bytes and rebuilds them from those bytes. Writing starts at
 * EvtSuivi::Write, which puts down the type code and time stamp and then calls the class's own
 * WriteFields. Reading starts at ReadJournalRecord, which takes the code, has the factory map
 * create the matching event and lets that event read the rest. Each write and read pair must keep
 * the same fields, widths and order, since one byte of difference shifts everything read after it.
 */
#include "tracking/tracking_events.h"

#include "platform/fs/archive_datetime.h"
#include "platform/base/exceptions.h"

using namespace kestrova::tracking;

EvtSuivi::EvtSuivi() : m_time(COleDateTime::GetCurrentTime()) {}

// The code is written here but not read back in Read: a reader needs it first, to choose which
// class to create.
CArchive& EvtSuivi::Write(CArchive& ar) const {
    ar << GetType() << m_time;
    WriteFields(ar);
    return ar;
}

CArchive& EvtSuivi::Read(CArchive& ar) {
    // Replaces the stamp the constructor took, so a reloaded event carries its recorded time and
    // not the time of reading.
    ar >> m_time;
    ReadFields(ar);
    return ar;
}

void EvtBaseParams::WriteFields(CArchive& ar) const { ar << m_value; }
void EvtBaseParams::ReadFields(CArchive& ar) { ar >> m_value; }

void EvtQuestionDialogueFields::WriteFields(CArchive& ar) const {
    ar << m_expected << m_question;
    WriteWordVectors(ar, m_answers);
}
void EvtQuestionDialogueFields::ReadFields(CArchive& ar) {
    ar >> m_expected >> m_question;
    ReadWordVectors(ar, m_answers);
}

void EvtDialogueFields::WriteFields(CArchive& ar) const { ar << m_answer << m_part << m_score; }
void EvtDialogueFields::ReadFields(CArchive& ar) { ar >> m_answer >> m_part >> m_score; }

void EvtPrononcFields::WriteFields(CArchive& ar) const { ar << m_item << m_level; }
void EvtPrononcFields::ReadFields(CArchive& ar) { ar >> m_item >> m_level; }

void EvtRecoErreurFields::WriteFields(CArchive& ar) const { ar << m_code; }
void EvtRecoErreurFields::ReadFields(CArchive& ar) { ar >> m_code; }

// Number and type come first for every exercise type, then the content hook. Types 4 and 5 keep
// the empty hook, so their records end after these two bytes.
void EvtDebutExo::WriteFields(CArchive& ar) const {
    ar << m_number << m_exoType;
    WriteContent(ar);
}
void EvtDebutExo::ReadFields(CArchive& ar) {
    ar >> m_number >> m_exoType;
    ReadContent(ar);
}

void EvtDebutExoPairs::WriteContent(CArchive& ar) const {
    WriteBytes(ar, m_leftPartners);
    WriteBytes(ar, m_rightPartners);
}
void EvtDebutExoPairs::ReadContent(CArchive& ar) {
    ReadBytes(ar, m_leftPartners);
    ReadBytes(ar, m_rightPartners);
}

void EvtDebutExoOrder::WriteContent(CArchive& ar) const {
    ar << m_flag;
    WriteBytes(ar, m_order);
}
void EvtDebutExoOrder::ReadContent(CArchive& ar) {
    ar >> m_flag;
    ReadBytes(ar, m_order);
}

void EvtDebutExoZones::WriteContent(CArchive& ar) const { WriteBytes(ar, m_zones); }
void EvtDebutExoZones::ReadContent(CArchive& ar) { ReadBytes(ar, m_zones); }

void EvtDebutExoGrid::WriteContent(CArchive& ar) const {
    ar << m_mode;
    WriteGrid(ar, m_grid);
}
void EvtDebutExoGrid::ReadContent(CArchive& ar) {
    ar >> m_mode;
    ReadGrid(ar, m_grid);
}

// Only the low byte of the state is kept: 1 comes back as 1, but 256 would come back as 0.
void EvtFinExo::WriteFields(CArchive& ar) const { ar << m_checks << m_score << static_cast<BYTE>(m_state); }
void EvtFinExo::ReadFields(CArchive& ar) {
    // Read through a byte because extracting straight into the 32-bit m_state would take four
    // bytes and swallow the start of the next record.
    BYTE state = 0;
    ar >> m_checks >> m_score >> state;
    m_state = state;
}

void EvtExoBytes::WriteFields(CArchive& ar) const { WriteBytes(ar, m_items); }
void EvtExoBytes::ReadFields(CArchive& ar) { ReadBytes(ar, m_items); }

void EvtExoByte::WriteFields(CArchive& ar) const { ar << m_value; }
void EvtExoByte::ReadFields(CArchive& ar) { ar >> m_value; }

void EvtExoSentence::WriteFields(CArchive& ar) const { ar << m_sentence << m_right << m_wrongTries; }
void EvtExoSentence::ReadFields(CArchive& ar) { ar >> m_sentence >> m_right >> m_wrongTries; }

void EvtExoGrid::WriteFields(CArchive& ar) const { WriteGrid(ar, m_grid); }
void EvtExoGrid::ReadFields(CArchive& ar) { ReadGrid(ar, m_grid); }

void EvtDebutVideoExFields::WriteFields(CArchive& ar) const { ar << m_questionCount; }
void EvtDebutVideoExFields::ReadFields(CArchive& ar) { ar >> m_questionCount; }

void EvtFinVideoExFields::WriteFields(CArchive& ar) const { ar << m_right << m_answered << m_errors << m_points; }
void EvtFinVideoExFields::ReadFields(CArchive& ar) { ar >> m_right >> m_answered >> m_errors >> m_points; }

void EvtQuestionVideoFields::WriteFields(CArchive& ar) const {
    ar << m_number;
    WriteBytes(ar, m_slots);
}
void EvtQuestionVideoFields::ReadFields(CArchive& ar) {
    ar >> m_number;
    ReadBytes(ar, m_slots);
}

void EvtFinQuestionVideoFields::WriteFields(CArchive& ar) const {
    ar << m_checked << m_errors;
    WriteBytes(ar, m_chosen);
}
void EvtFinQuestionVideoFields::ReadFields(CArchive& ar) {
    ar >> m_checked >> m_errors;
    ReadBytes(ar, m_chosen);
}

namespace {

template <class... Events>
EventFactoryMapType MakeFactory() {
    // The fold runs one assignment per listed type. Two types sharing a code would not be
    // reported: the later one in the list would replace the earlier.
    EventFactoryMapType map;
    // One registrar per type: its code and a creator of a fresh event.
    ((map[Events::kType] = []() -> EvtSuivi* { return new Events(); }), ...);
    return map;
}

}  // namespace

const EventFactoryMapType& EventFactoryMap() {
    // Built on the first call and shared afterwards. A new event type must be listed here too;
    // otherwise its records can still be written, but reading them back ends in badClass.
    static const EventFactoryMapType map = MakeFactory<
        EvtDebutDialogue, EvtFinDialogue, EvtDebutDialogueComprehension, EvtFinDialogueComprehension,
        EvtQuestionDialogue, EvtDialogue, EvtDebutPrononcMots, EvtFinPrononcMots, EvtDebutPrononcPhrases,
        EvtFinPrononcPhrases, EvtPrononc, EvtSeuil, EvtActivationReco, EvtActivationRecoExo, EvtDebutCours,
        EvtFinCours, EvtRecoErreur, EvtDebutExo1, EvtFinExo1, EvtExo1, EvtDebutExo2, EvtFinExo2, EvtExo2,
        EvtDebutExo3, EvtFinExo3, EvtExo3, EvtDebutExo4, EvtFinExo4, EvtExo4, EvtDebutExo5, EvtFinExo5, EvtExo5,
        EvtDebutExo7, EvtFinExo7, EvtExo7, EvtDebutExo9, EvtFinExo9, EvtExo9, EvtDebutExo11, EvtFinExo11,
        EvtExo11, EvtDebutVideo, EvtFinVideo, EvtDebutVideoEx, EvtFinVideoEx, EvtQuestionVideo,
        EvtFinQuestionVideo>();
    return map;
}

// Code 52 gives an EvtExo1, while 7, which no listed type uses, gives null. The caller owns the
// result.
EvtSuivi* CreateTrackingEvent(BYTE code) {
    const auto& map = EventFactoryMap();
    auto it = map.find(code);
    return it == map.end() ? nullptr : it->second();
}

EvtSuivi* ReadJournalRecord(CArchive& ar) {
    BYTE code = 0;
    // Read reports a count of 0 at the end of the data, where the >> operator would throw, so a
    // finished journal can be told from a record cut short.
    if (ar.Read(&code, 1) == 0) return nullptr;
    EvtSuivi* event = CreateTrackingEvent(code);
    // An unknown record cannot be skipped, as nothing tells where it ends, so reading stops here.
    if (!event) AfxThrowArchiveException(CArchiveException::badClass, ar.m_strFileName);
    try {
        event->Read(ar);
    } catch (...) {
        // The event is still owned here when its fields fail to read, so it is freed before the
        // exception goes on to the caller.
        delete event;
        throw;
    }
    return event;
}
