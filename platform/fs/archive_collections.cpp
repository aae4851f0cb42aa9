/*
 * Writes and reads the collections through one function per type, where ar.IsStoring() picks the
 * direction. The two halves must keep the same order, count first and then elements, or data
 * already written stops loading. Arrays and lists share a template each, while the string map has
 * its own loop for key and value pairs.
 */
#include "platform/fs/archive_collections.h"

namespace {

// Arrays whose elements have an archive form of their own.
template <class Array, class Element>
void serialize_array(CArchive& ar, Array& array) {
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD_PTR>(array.GetSize()));
        for (const Element& e : array) ar << e;
        return;
    }
    array.RemoveAll();
    // ReadCount runs once, as the loop starts; a count of zero leaves the emptied array as it is.
    for (DWORD_PTR n = ar.ReadCount(); n > 0; --n) {
        Element e{};
        ar >> e;
        array.Add(e);
    }
}

template <class List, class Element>
void serialize_list(CArchive& ar, List& list) {
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD_PTR>(list.GetCount()));
        // GetNext returns the element at pos and moves pos on, so the loop needs no step of its
        // own.
        for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) ar << list.GetNext(pos);
        return;
    }
    list.RemoveAll();
    for (DWORD_PTR n = ar.ReadCount(); n > 0; --n) {
        Element e{};
        ar >> e;
        list.AddTail(e);
    }
}

}  // namespace

// The element type given here selects the archive operator, and so the stored width: a BYTE takes
// one byte, a WORD two, a DWORD four.
void SerializeCollection(CArchive& ar, CStringArray& array) { serialize_array<CStringArray, CString>(ar, array); }
void SerializeCollection(CArchive& ar, CByteArray& array) { serialize_array<CByteArray, BYTE>(ar, array); }
void SerializeCollection(CArchive& ar, CWordArray& array) { serialize_array<CWordArray, WORD>(ar, array); }
void SerializeCollection(CArchive& ar, CDWordArray& array) { serialize_array<CDWordArray, DWORD>(ar, array); }
void SerializeCollection(CArchive& ar, CObArray& array) { serialize_array<CObArray, CObject*>(ar, array); }
void SerializeCollection(CArchive& ar, CObList& list) { serialize_list<CObList, CObject*>(ar, list); }
void SerializeCollection(CArchive& ar, CStringList& list) { serialize_list<CStringList, CString>(ar, list); }

void SerializeCollection(CArchive& ar, CMapStringToString& map) {
    if (ar.IsStoring()) {
        ar.WriteCount(static_cast<DWORD_PTR>(map.GetCount()));
        CString key, value;
        for (POSITION pos = map.GetStartPosition(); pos != nullptr;) {
            map.GetNextAssoc(pos, key, value);
            ar << key << value;
        }
        return;
    }
    map.RemoveAll();
    for (DWORD_PTR n = ar.ReadCount(); n > 0; --n) {
        CString key, value;
        ar >> key >> value;
        // A key that occurs twice in the data keeps its last value, so the map can end up smaller
        // than the count.
        map.SetAt(key, value);
    }
}
