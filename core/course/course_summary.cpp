/*
 * Builds and archives the record of one course; the filling constructor and loading both end in
 * Complete, which derives what the archive does not hold.
 */
#include "core/course/course_summary.h"

#include "core/config/dbcs_text.h"
#include "core/config/file_utils.h"

IMPLEMENT_SERIAL(CResumeCours, CObject, 0)

CResumeCours::CResumeCours() = default;

CResumeCours::CResumeCours(CString root, CString language, int level, int number, CString title,
                           CString secondTitle, int present, WORD mark)
    : m_strRoot(std::move(root)),
      m_strLanguage(std::move(language)),
      m_wLevel(static_cast<WORD>(level)),
      m_wNumber(static_cast<WORD>(number)),
      m_strTitle(std::move(title)),
      m_strSecondTitle(std::move(secondTitle)),
      m_wMark(mark),
      m_bPresent(present) {
    Complete();
}

void CResumeCours::Complete() {
    // Language "X", level 2 and number 15 give "X20015".
    m_strFolderName = m_strLanguage + FormatNumber(m_wLevel, 1) + FormatNumber(m_wNumber, 4);
    FixDbcsTrailingLeadByte(m_strTitle);
    FixDbcsTrailingLeadByte(m_strSecondTitle);
}

void CResumeCours::Serialize(CArchive& ar) {
    m_bPresent = 0;
    if (ar.IsStoring()) {
        ar << m_strRoot << m_strLanguage << m_wLevel << m_wNumber << m_strTitle << m_strSecondTitle << m_wMark;
    } else {
        // The order must match the writing branch. Complete has to come after it, because it works
        // from the loaded language, level, number and titles.
        ar >> m_strRoot >> m_strLanguage >> m_wLevel >> m_wNumber >> m_strTitle >> m_strSecondTitle >> m_wMark;
        Complete();
    }
}
