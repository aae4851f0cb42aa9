#pragma once
// The framework's serialisation of its collections: the element count
// (CArchive::WriteCount) and then the elements in order; string maps write
// key and value pairs in the map's own iteration order. Words and dwords are
// little-endian, strings and objects take their archive forms.
//
// Called as SerializeCollection(ar, m_array) where the framework's code says
// m_array.Serialize(ar). Loading empties the collection first and grows it
// element by element, so a count that the data does not hold ends in
// CArchiveException::endOfFile, not in a huge allocation. Objects read into
// a CObArray or CObList belong to the caller, also when loading fails
// part-way (those read so far are in the collection).
#include "platform/fs/archive.h"
#include "platform/base/coll_array.h"
#include "platform/base/coll_list.h"
#include "platform/base/coll_map.h"

void SerializeCollection(CArchive& ar, CStringArray& array);
void SerializeCollection(CArchive& ar, CByteArray& array);
void SerializeCollection(CArchive& ar, CWordArray& array);
void SerializeCollection(CArchive& ar, CDWordArray& array);
void SerializeCollection(CArchive& ar, CObArray& array);
void SerializeCollection(CArchive& ar, CObList& list);
void SerializeCollection(CArchive& ar, CStringList& list);
void SerializeCollection(CArchive& ar, CMapStringToString& map);
