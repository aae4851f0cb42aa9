#include "display/widgets/grammar_list.h"

#include "platform/afx/rich_edit.h"
#include "platform/fs/find.h"
#include "platform/resources/library.h"

CGrammaire::CGrammaire() {
    // The platform layer provides the rich-edit module under its own name;
    // loading it here keeps it in the process before any control is made.
    // Nothing is copied to or loaded from a temporary folder.
    kestrova::afx::register_rich_edit_module();
    m_hLibrary = LoadLibraryA("RICHED32.DLL");
}

CGrammaire::~CGrammaire() {
    if (m_hLibrary) FreeLibrary(m_hLibrary);
}

void CGrammaire::LoadFileList(CString courseFolder, CString prefix) {
    m_strPrefix = prefix;
    m_chapters.RemoveAll();
    if (!courseFolder.IsEmpty() && courseFolder[courseFolder.GetLength() - 1] != '\\' &&
        courseFolder[courseFolder.GetLength() - 1] != '/')
        courseFolder += '\\';
    m_strFolder = courseFolder + "grammar\\";
    const CString pattern = m_strFolder + prefix + "*";
    WIN32_FIND_DATAA data{};
    HANDLE find = FindFirstFileA(pattern, &data);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) continue;
        const CString name(data.cFileName);
        // "." and ".." are no chapters (an empty prefix matches them).
        if (name == "." || name == "..") continue;
        int low = 0, high = static_cast<int>(m_chapters.GetSize());
        while (low < high) {
            const int mid = (low + high) / 2;
            if (m_chapters[mid].CompareNoCase(name) < 0)
                low = mid + 1;
            else
                high = mid;
        }
        m_chapters.InsertAt(low, name);
    } while (FindNextFileA(find, &data));
    FindClose(find);
}

int CGrammaire::GetChapterOfSentence(const CString&) const { return 0; }

CGrammaire& GetGrammaire() {
    // Made at the first call, so that its order against other libraries'
    // statics never matters.
    static CGrammaire grammar;
    return grammar;
}
