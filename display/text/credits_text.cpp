/*
 * Picks the credits file when the object is made and splits it into heading and text lines on
 * request. The chosen path is the link between the two steps, and an empty path gives no lines.
 */
#include "display/text/credits_text.h"

#include "core/config/course_config.h"
#include "core/config/file_utils.h"
#include "core/config/interface_texts.h"
#include "core/config/language_table.h"
#include "core/course/course_summary.h"
#include "display/text/font_table.h"
#include "platform/base/exception_owner.h"
#include "platform/fs/file.h"

CTexteCredit::CTexteCredit(CObArray* courses) {
    if (courses == nullptr) return;
    const CString own = CString("Cred_") + LanguageCodeFromIndex(g_TexteLangue.GetLanguageRow()) + ".txt";
    // The interface language is tried in all courses before English is tried in any. The file name
    // is appended directly, so GetPath must end with a separator.
    for (CObject* o : *courses) {
        const CString candidate = static_cast<CResumeCours*>(o)->GetPath() + own;
        if (FileExists(candidate)) {
            m_strTextPath = candidate;
            return;
        }
    }
    for (CObject* o : *courses) {
        const CString candidate = static_cast<CResumeCours*>(o)->GetPath() + "Cred_ang.txt";
        if (FileExists(candidate)) {
            m_strTextPath = candidate;
            break;
        }
    }
    m_bHeadingFromTextFont = TRUE;
}

int CTexteCredit::GetLineHeight() const { return g_CourseConfig.GetScreenWidth() == 640 ? 20 : 32; }

std::vector<CreditLine> CTexteCredit::ReadLines() const {
    std::vector<CreditLine> lines;
    if (m_strTextPath.IsEmpty()) return lines;
    try {
        CStdioFile file;
        if (!file.Open(m_strTextPath, CFile::modeRead | CFile::shareDenyWrite | CFile::typeText)) return lines;
        char buffer[1024];
        // A line longer than the buffer arrives in several pieces, and each piece is judged as a
        // line of its own.
        while (file.ReadString(buffer, sizeof buffer) != nullptr) {
            CString line(buffer);
            line.Remove('\n');
            const int n = line.GetLength();
            // "[Music]" becomes the heading "Music" and "[]" an empty heading; the length test
            // keeps a lone bracket as text.
            if (n >= 2 && line[0] == '[' && line[n - 1] == ']')
                lines.push_back({TRUE, line.Mid(1, n - 2)});
            else
                lines.push_back({FALSE, line});
        }
    } catch (CFileException* e) {
        const CaughtException owned(e);
    }
    return lines;
}
