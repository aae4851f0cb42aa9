#pragma once
// CLangueRsm: a language of the installed courses with the levels present
// in it (a name and a set of 16-bit ids kept ascending, without repeats).
#include "platform/base/coll_array.h"
#include "platform/base/cstring.h"
#include "platform/base/object.h"

class CLangueRsm : public CObject {
public:
    CLangueRsm(CString name, WORD id);
    // Inserts in ascending order; an id already held is not added again.
    void AddId(WORD id);

    const CString& GetName() const { return m_strName; }
    const CWordArray& GetIds() const { return m_ids; }

private:
    CString m_strName;
    CWordArray m_ids;
};
