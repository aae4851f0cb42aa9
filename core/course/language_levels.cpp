/*
 * Keeps the id list sorted by linear search: with 1 and 4 held, adding 3 inserts at index 1.
 */
#include "core/course/language_levels.h"

CLangueRsm::CLangueRsm(CString name, WORD id) : m_strName(std::move(name)) { m_ids.Add(id); }

void CLangueRsm::AddId(WORD id) {
    INT_PTR i = 0;
    while (i < m_ids.GetSize() && m_ids[i] < id) ++i;
    if (i < m_ids.GetSize() && m_ids[i] == id) return;
    m_ids.InsertAt(i, id);
}
