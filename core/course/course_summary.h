#pragma once
// CResumeCours: the summary of one installed course (where its folder lies,
// its language, level and number, its two titles), as the installed-course
// list keeps it in "Serie.SER".
#include "platform/fs/archive.h"
#include "platform/base/cstring.h"
#include "platform/base/object.h"
#include "platform/base/win_types.h"

class CResumeCours : public CObject {
    DECLARE_SERIAL(CResumeCours)
public:
    CResumeCours();
    CResumeCours(CString root, CString language, int level, int number, CString title, CString secondTitle,
                 int present, WORD mark);

    CString GetPath() const { return m_strRoot; }
    CString GetLanguage() const { return m_strLanguage; }
    CString GetFolderName() const { return m_strFolderName; }
    CString GetTitle() const { return m_strTitle; }
    CString GetSecondTitle() const { return m_strSecondTitle; }

    // Body: root, language, level (u16), number (u16), title, second title,
    // mark (u16). Both directions clear the present flag.
    void Serialize(CArchive& ar) override;

    CString m_strRoot;  // the course root, with its trailing "\"
    CString m_strLanguage;
    WORD m_wLevel = 0;
    WORD m_wNumber = 0;
    CString m_strTitle;
    CString m_strSecondTitle;
    WORD m_wMark = 0;
    CString m_strFolderName;  // language + level digit + 4-digit number
    int m_bPresent = 0;       // found by the last scan; never stored

private:
    // The folder name, and a blank after a title that ends in a lead byte.
    void Complete();
};
