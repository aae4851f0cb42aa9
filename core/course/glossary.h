#pragma once
// CGlossaire: the course's glossary, read from the course folder's
// "Glossary\" files for one glossary name (the interface language's code,
// or "Default"): words with their sounds in "Tout.wav" and recognition data
// in "Tout.ctx", neutral forms, the letters of the index and the links from
// places in the course to entries. Every index a record gives into another
// file or array is checked where it is used: one out of range counts as none.
#include <memory>
#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/win_types.h"

class CContexte;
class CSon;

// ".wrd": 8 bytes, sorted by place code.
struct CLienContexte {
    DWORD code = 0;
    WORD word = 0;
    WORD form = 0xFFFF;  // 0xFFFF: none
};
// ".mot": 28 bytes.
struct CMot {
    DWORD textOffset = 0;
    WORD textLength = 0;
    WORD unused1 = 0;
    DWORD soundStart = 0;  // byte range in "Tout.wav"; end <= start: no sound
    DWORD soundEnd = 0;
    WORD timingStart = 0;
    BYTE timingChar = 0;
    BYTE unused2 = 0;
    DWORD contextOffset = 0;  // range in "Tout.ctx"
    WORD contextLength = 0;
    WORD unused3 = 0;
};
// ".sup": 20 bytes.
struct CFormeNeutre {
    BYTE unused1[8] = {};
    DWORD textOffset = 0;  // several texts separated by NUL bytes
    WORD textLength = 0;
    WORD unused2 = 0;
    WORD word = 0;  // the headword
    WORD unused3 = 0;
};
// ".idx": 4 bytes.
struct CLettre {
    WORD character = 0;
    WORD firstWord = 0;
};

// The four record files of a glossary (".wrd", ".mot", ".sup", ".idx"), as read.
struct GlossaryRecordFiles {
    std::vector<BYTE> links, words, forms, letters;
};

class CGlossaire {
public:
    // 1 when a glossary with at least one word is loaded (or already was).
    int Load(const CString& folder, CString name, DWORD courseCharset);
    // The records of files already read (a remainder shorter than a record
    // is ignored); FALSE when they hold no word.
    BOOL DecodeRecords(const GlossaryRecordFiles& files);
    void Clear();

    int FindWordOfContext(DWORD code) const;
    int FindFormOfContext(DWORD code) const;
    int GetLetterOfWord(int word) const;
    BOOL IsWordAvailable(const CContexte* context, int* word) const;
    BOOL IsFormAvailable(const CContexte* context, int* form) const;
    CString GetMotText(int word) const;
    CString GetFormeNeutreText(int form) const;
    CString GetFormeNeutreForms(int form) const;
    // From the buffer when given, else read from the file; clipped to what
    // is there.
    CString GetWordText(DWORD offset, DWORD length, const CString& textPath, const std::vector<BYTE>* buffer) const;
    void LoadTextBuffer();
    // The text file already read.
    void LoadTextBuffer(std::vector<BYTE> text) { m_textBuffer = std::make_unique<std::vector<BYTE>>(std::move(text)); }
    void ReleaseTextBuffer() { m_textBuffer.reset(); }
    // Without a buffer: the data's length + 1; with one (of at least that
    // size): the data and a NUL, and the length. 0 when "Tout.ctx" cannot
    // be read.
    int ReadContextText(int word, char* buffer) const;

    // The two sound operations play through the sound class of the media
    // layer, which installs them (see GlossarySoundHost).
    int PlayWord(int word) const;
    CSon* CreateWordSound(int word) const;
    BOOL HasSound(int word) const;

    std::vector<CLienContexte> m_links;
    std::vector<CMot> m_words;
    std::vector<CFormeNeutre> m_forms;
    std::vector<CLettre> m_letters;
    CString m_strFolder;
    CString m_strName;
    DWORD m_state = 0;  // 0 none, 1 "Default", 2 the named language
    CString m_strTextPath;
    std::unique_ptr<std::vector<BYTE>> m_textBuffer;
    DWORD m_courseCharset = 0;

private:
    const CLienContexte* FindLink(DWORD code) const;
    BOOL Matches(int word, const CContexte* context) const;
    int FindWordByText(const CString& text, const std::vector<BYTE>* buffer) const;
    // A word's text from the text file's bytes (null: read from the file).
    CString MotText(int word, const std::vector<BYTE>* buffer) const;
    // The text file's bytes for a search over every word: the buffer when
    // loaded, else the file read once into `local` (null when unreadable).
    const std::vector<BYTE>* SearchBuffer(std::vector<BYTE>& local) const;
    BOOL ValidWord(int word) const { return word >= 0 && static_cast<size_t>(word) < m_words.size(); }
    BOOL ValidForm(int form) const { return form >= 0 && static_cast<size_t>(form) < m_forms.size(); }
};

// The glossary's sound file and recognition-data file.
extern CString g_GlossarySoundFile;
extern CString g_GlossaryContextFile;
extern CGlossaire g_Glossaire;

namespace kestrova {
// What the glossary needs of the sound class: a sound over a byte range of
// "Tout.wav", and playing such a range whole at a rate (0: the file's own),
// waiting for its end. The media layer's host is installed by start-up
// (InstallGlossarySounds); the default makes no sound and plays nothing.
class GlossarySoundHost {
public:
    virtual ~GlossarySoundHost() = default;
    virtual CSon* CreateRangeSound(const CString& /*file*/, DWORD /*start*/, DWORD /*length*/) { return nullptr; }
    virtual void PlayRange(const CString& /*file*/, DWORD /*start*/, DWORD /*length*/, int /*rate*/) {}
};

// The installed host, or the default one; never null.
GlossarySoundHost& GetGlossarySoundHost();
// Installs a host (null: the default again); the caller keeps it alive.
void SetGlossarySoundHost(GlossarySoundHost* host);
}  // namespace kestrova
