/*
 * Makes the content record for an exercise type and moves its fields to and from an archive. The
 * fields go out without a type number or tags, so a reader must already know the type, create that
 * record and then load it. Every Load follows the order of its Store; swapping two fields on one
 * side alone would misread the stream.
 */
#include "tracking/exercise_content.h"

#include "tracking/archive_fields.h"

using namespace kestrova::tracking;

SuiviExo* SuiviExo::Create(int type) {
    // Types that store nothing still get a record, so a null result means an unknown type and not
    // an empty one.
    switch (type) {
    case 1: return new SuiviExo1();
    case 2: return new SuiviExo2();
    case 3: return new SuiviExo3();
    case 4: return new SuiviExo4();
    case 5: return new SuiviExo5();
    case 6: return new SuiviExo6();
    case 7: return new SuiviExo7();
    case 8: return new SuiviExo8();
    case 9: return new SuiviExo9();
    case 10: return new SuiviExo10();
    case 11: return new SuiviExo11();
    default: return nullptr;
    }
}

CArchive& SuiviExo1::Store(CArchive& ar) const {
    WriteStrings(ar, m_left);
    WriteStrings(ar, m_right);
    WriteBytes(ar, m_partners);
    return ar;
}
// Each list brings its own count, so loading does not force the three to the same length.
CArchive& SuiviExo1::Load(CArchive& ar) {
    ReadStrings(ar, m_left);
    ReadStrings(ar, m_right);
    ReadBytes(ar, m_partners);
    return ar;
}

CArchive& SuiviExoTwoLists::Store(CArchive& ar) const {
    WriteStrings(ar, m_first);
    WriteStrings(ar, m_second);
    return ar;
}
CArchive& SuiviExoTwoLists::Load(CArchive& ar) {
    ReadStrings(ar, m_first);
    ReadStrings(ar, m_second);
    return ar;
}

// Two plain strings need no count in front; the operators return the archive, which lets the calls
// chain.
CArchive& SuiviExo4::Store(CArchive& ar) const { return ar << m_title << m_text; }
CArchive& SuiviExo4::Load(CArchive& ar) { return ar >> m_title >> m_text; }

CArchive& SuiviExo5::Store(CArchive& ar) const {
    WriteStrings(ar, m_sentences);
    return ar;
}
CArchive& SuiviExo5::Load(CArchive& ar) {
    ReadStrings(ar, m_sentences);
    return ar;
}

CArchive& SuiviExo7::Store(CArchive& ar) const {
    ar << m_text;
    WriteStrings(ar, m_parts);
    return ar;
}
CArchive& SuiviExo7::Load(CArchive& ar) {
    ar >> m_text;
    ReadStrings(ar, m_parts);
    return ar;
}

CArchive& SuiviExo9::Store(CArchive& ar) const {
    ar << m_source;
    WriteStrings(ar, m_destinations);
    WriteStrings(ar, m_comments);
    WriteBytes(ar, m_difficult);
    return ar;
}
// The single source string comes before the counted lists and has no count of its own.
CArchive& SuiviExo9::Load(CArchive& ar) {
    ar >> m_source;
    ReadStrings(ar, m_destinations);
    ReadStrings(ar, m_comments);
    ReadBytes(ar, m_difficult);
    return ar;
}
