#pragma once
// CGrammaire: the grammar chapters of the open course (the sub-folders of
// its "grammar" folder that start with the course language's code, sorted
// without regard to case), and the rich-edit library the grammar pages need
// ("RICHED32.DLL", built into the platform layer and loaded by name).
#include "platform/base/coll_array.h"
#include "platform/base/cstring.h"
#include "platform/base/win_types.h"

class CGrammaire {
public:
    CGrammaire();
    ~CGrammaire();
    CGrammaire(const CGrammaire&) = delete;
    CGrammaire& operator=(const CGrammaire&) = delete;

    // The course folder (with or without its "\") and the language code.
    void LoadFileList(CString courseFolder, CString prefix);
    // Chapter i, 0 .. GetCount() - 1.
    CString GetFile(int i) const { return m_chapters[i]; }
    // The "grammar\" folder the list was read from (with its "\"): chapter
    // i's folder is this followed by GetFile(i).
    const CString& GetFolder() const { return m_strFolder; }
    int GetCount() const { return static_cast<int>(m_chapters.GetSize()); }
    // No chapter is tied to a sentence in this system.
    int GetChapterOfSentence(const CString& sentence) const;
    HMODULE GetLibrary() const { return m_hLibrary; }
    const CString& GetPrefix() const { return m_strPrefix; }

private:
    [[maybe_unused]] uint32_t m_reserved = 0;
    CString m_strPrefix;
    CStringArray m_chapters;
    CString m_strFolder;
    HMODULE m_hLibrary = nullptr;
};

// The one grammar list, made at its first use (before any rich-edit
// control: start-up calls it first).
CGrammaire& GetGrammaire();
