/*
 * Holds one dictation sentence: it finds the recording, collects the accepted wordings, plays the
 * sound and judges what was typed. Load sets the sound first, which may supply the first wording,
 * then adds the lines of the exercise file and normalizes them. CheckAnswer normalizes the typed
 * text the same way, compares it with each line until one matches, and leaves its verdict, the
 * best line and the try count in members that Serialize stores. The player object is not stored;
 * Play builds it from the sound path when needed.
 */
#include "exercises/dictation_sentence.h"

#include <cstdlib>
#include <cstring>

#include "core/config/dbcs_text.h"
#include "core/config/file_utils.h"
#include "core/config/text_lower.h"
#include "core/course/course_file.h"
#include "core/course/exercise_catalogue.h"
#include "core/config/settings.h"
#include "display/widgets/information.h"
#include "media/son.h"
#include "platform/base/exception_owner.h"
#include "platform/fs/archive_collections.h"
#include "platform/base/code_page.h"
#include "platform/base/exceptions.h"
#include "platform/fs/windows_path.h"

IMPLEMENT_SERIAL(CUneDictee, CObject, 1)

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// The cast to unsigned matters because 191 and 161 would be negative in a signed char. The test
// for 0 is needed since strchr also finds the terminating null and would make it a separator.
bool is_separator(char c) {
    if (is_blank(c)) return true;
    const unsigned char u = static_cast<unsigned char>(c);
    return u == 191 || u == 161 || (c != 0 && std::strchr("',.;:?!-", c) != nullptr);
}

}  // namespace

CUneDictee::CUneDictee() = default;
// Defined here rather than in the header because unique_ptr can only delete CSon where its full
// type is known.
CUneDictee::~CUneDictee() = default;

void CUneDictee::Play(BOOL wait) {
    if (m_strSoundPath.IsEmpty() || m_bSoundRefused) return;
    const UINT rate = g_Parametres.Speed == 1 ? 18000 : g_Parametres.Speed == 2 ? 15000 : 0;
    try {
        // The player is kept for replays, so any code that changes the path must also reset it, as
        // SetSound and Serialize do.
        if (!m_pSon) m_pSon = std::make_unique<CSon>(m_strSoundPath, 0, CSon::kOrdinary);
        m_pSon->Play(rate, 0.0, 1.0, wait);
    } catch (CFileException* raw) {
        // Not mono 16-bit, or damaged: this sentence stays silent.
        CaughtException<CFileException> e(raw);
        m_pSon.reset();
        // Stops later calls from trying the same file again; SetSound or reading from an archive
        // clears it.
        m_bSoundRefused = TRUE;
    }
}

BOOL CUneDictee::IsPlaying() { return m_pSon && m_pSon->GetPosition() != -1.0; }

void CUneDictee::StopSound() {
    if (m_pSon) m_pSon->Stop();
}

BOOL CUneDictee::ParseMediaCode(const CString& value, MediaCode& code) {
    const int length = value.GetLength();
    if (length < 4 || length > 6) return FALSE;
    const char form = value.GetAt(3);
    if (form != 'Q' && form != 'R' && form != 'L') return FALSE;
    // A missing character or a non-digit reads as 0, so short codes reach the fallbacks below:
    // "012L3" has part 0 and becomes form 'R' with answer 3.
    auto digit = [&](int i) -> WORD {
        const char c = i < length ? value.GetAt(i) : '0';
        return (c >= '0' && c <= '9') ? static_cast<WORD>(c - '0') : 0;
    };
    code = MediaCode{};
    code.lesson = static_cast<WORD>(std::atoi(value.Left(3)));
    code.form = form;
    if (form == 'R') {
        code.answer = digit(4);
    } else if (form == 'L') {
        code.answer = digit(4);
        code.part = digit(5);
        if (code.part == 0) code.form = 'R';
    }
    // Must come after the 'L' case, which may just have turned into 'R': "012L" becomes 'R' with
    // answer 0 and then 'Q'.
    if (code.form == 'R' && code.answer == 0) code.form = 'Q';
    return TRUE;
}

BOOL CUneDictee::SetSound(const CString& value, const CString& courseFolder, CBaseCours* course) {
    m_pSon.reset();
    m_bSoundRefused = FALSE;
    if (value.GetLength() >= 4 && value.Right(4).CompareNoCase(".wav") == 0) {
        m_strSoundPath = courseFolder + "EXERCICE\\WAV\\" + value;
        if (!FileExists(m_strSoundPath)) {
            CInformation::ShowMessageF(4718, kestrova::fs::shown_path(m_strSoundPath), MB_OK | MB_ICONEXCLAMATION, 0);
            // An empty path makes Play return at once.
            m_strSoundPath.Empty();
            return FALSE;
        }
        return TRUE;
    }
    MediaCode code;
    if (!ParseMediaCode(value, code) || course == nullptr) return FALSE;
    CString text;
    switch (code.form) {
    case 'Q':
        m_strSoundPath = course->GetQuestionSoundPath(code.lesson);
        text = course->GetLessonTitle(code.lesson);
        break;
    case 'R':
        m_strSoundPath = course->GetAnswerSoundPath(code.lesson, code.answer);
        text = course->GetAnswerComment(code.lesson, code.answer);
        break;
    default:
        m_strSoundPath = course->GetLocutionPath(code.lesson, code.answer, code.part);
        text = course->GetPartText(code.lesson, code.answer, code.part);
        break;
    }
    FixDbcsTrailingLeadByte(text);
    // The text is inserted raw; Load normalizes it together with the TEXT lines.
    m_lines.InsertAt(0, text);
    return TRUE;
}

BOOL CUneDictee::Load(const CString& value, const CString& file, const CString& section, const CString& courseFolder,
                      CBaseCours* course) {
    m_lines.RemoveAll();
    m_nBestLine = 0;
    if (!SetSound(value, courseFolder, course)) return FALSE;
    for (int i = 1;; ++i) {
        CString key;
        key.Format("TEXT%d", i);
        CString line = ReadIniString(file, section, key);
        if (line.IsEmpty()) break;
        FixDbcsTrailingLeadByte(line);
        m_lines.Add(line);
    }
    // Typed answers are compared in normalized form, so a line left with outer blanks or a CR LF
    // could never match under the strict level.
    for (INT_PTR j = 0; j < m_lines.GetSize(); ++j) NormalizeText(m_lines[j]);
    return TRUE;
}

void CUneDictee::Serialize(CArchive& ar) {
    CObject::Serialize(ar);
    // The lines go first in both directions, so that the best line read later can be checked
    // against their number.
    SerializeCollection(ar, m_lines);
    if (ar.IsStoring()) {
        ar << static_cast<DWORD>(m_nBestLine) << m_strAnswer << static_cast<DWORD>(m_nWrongTries)
           << static_cast<DWORD>(m_bCorrect) << m_strSoundPath;
        return;
    }
    DWORD best = 0, wrong = 0, correct = 0;
    ar >> best >> m_strAnswer >> wrong >> correct >> m_strSoundPath;
    m_pSon.reset();
    m_bSoundRefused = FALSE;
    // A best line outside the lines would be read past the array's end.
    if (best > 0 && static_cast<INT_PTR>(best) >= m_lines.GetSize())
        AfxThrowArchiveException(CArchiveException::badIndex, ar.m_strFileName);
    m_nBestLine = static_cast<int>(best);
    m_nWrongTries = static_cast<int>(wrong);
    m_bCorrect = correct != 0;
}

CString CUneDictee::GetAcceptedLine() const {
    if (m_nBestLine < 0 || m_nBestLine >= m_lines.GetSize()) return CString();
    return m_lines[m_nBestLine];
}

void CUneDictee::AddAcceptedLine(const CString& line) {
    CString copy = line;
    NormalizeText(copy);
    m_lines.Add(copy);
}

int CUneDictee::NormalizeText(CString& text) {
    const int length = text.GetLength();
    int start = 0;
    while (start < length && is_blank(text.GetAt(start))) ++start;
    int end = length;
    while (end > start && is_blank(text.GetAt(end - 1))) --end;
    CString out;
    for (int i = start; i < end; ++i) {
        // Only a complete CR LF inside the trimmed range is joined; a lone CR or LF is kept as it
        // is.
        if (text.GetAt(i) == '\r' && i + 1 < end && text.GetAt(i + 1) == '\n') {
            out += ' ';
            ++i;
        } else {
            out += text.GetAt(i);
        }
    }
    text = out;
    return start;
}

int CUneDictee::CompareExact(const CString& typed, const CString& accepted) {
    const int a = typed.GetLength(), b = accepted.GetLength();
    const int shorter = a < b ? a : b;
    for (int i = 0; i < shorter; ++i)
        if (typed.GetAt(i) != accepted.GetAt(i)) return i;
    return a == b ? -1 : shorter;
}

int CUneDictee::SkipSeparators(const CString& text, int pos) {
    while (pos < text.GetLength() && is_separator(text.GetAt(pos))) ++pos;
    return pos;
}

int CUneDictee::NextWord(const CString& text, int pos, UINT codePage) {
    const int length = text.GetLength();
    while (pos < length && !is_separator(text.GetAt(pos))) {
        // The second byte of a double-byte character may have the value of a separator such as
        // 161, so both bytes are passed together. A lead byte at the very end advances by one
        // only, keeping pos within the text.
        if (IsDBCSLeadByteEx(codePage, static_cast<BYTE>(text.GetAt(pos))) && pos + 1 < length)
            pos += 2;
        else
            ++pos;
    }
    return pos;
}

int CUneDictee::FirstDifference(const char* a, int aLength, const char* b, int bLength) {
    const int shorter = aLength < bLength ? aLength : bLength;
    for (int i = 0; i < shorter; ++i)
        if (a[i] != b[i]) return i;
    return aLength == bLength ? -1 : shorter;
}

// The result indexes the lowered copy but is used as a position in typed, so lowering must not
// change the text's length.
int CUneDictee::CompareWords(const CString& typed, const CString& accepted, UINT codePage) {
    CString t = typed, s = accepted;
    LowerInCodePage(t, codePage);
    LowerInCodePage(s, codePage);
    const int tl = t.GetLength(), sl = s.GetLength();
    int i = 0, k = 0;
    for (;;) {
        i = SkipSeparators(t, i);
        k = SkipSeparators(s, k);
        if (i >= tl && k >= sl) return -1;
        // One text has run out of words. For "the cat" against "The cat sat." this gives 7, the
        // typed length; if the accepted line ends first, it gives the start of the first surplus
        // word.
        if (i >= tl || k >= sl) return i;
        const int ie = NextWord(t, i, codePage), ke = NextWord(s, k, codePage);
        const int d = FirstDifference(static_cast<LPCSTR>(t) + i, ie - i, static_cast<LPCSTR>(s) + k, ke - k);
        // For "its" against "it's" the words are "its" and "it", which differ at offset 2, so the
        // result is 2.
        if (d >= 0) return i + d;
        i = ie;
        k = ke;
    }
}

int CUneDictee::CheckAnswer(const CString& typed, int level, BOOL countTry) {
    m_bCorrect = FALSE;
    m_strAnswer = typed;
    CString copy = typed;
    const int lead = NormalizeText(copy);
    // Starting below 0 lets the first failing line become the best one even when it differs at
    // position 0. On a tie the earlier line stays.
    int furthest = -1;
    for (INT_PTR j = 0; j < m_lines.GetSize(); ++j) {
        const int r = level == kStrict ? CompareExact(copy, m_lines[j]) : CompareWords(copy, m_lines[j], GetACP());
        if (r == -1) {
            m_nBestLine = static_cast<int>(j);
            m_bCorrect = TRUE;
            return -1;
        }
        if (r > furthest) {
            furthest = r;
            m_nBestLine = static_cast<int>(j);
        }
    }
    // Without lines the loop leaves furthest at -1, which would otherwise be counted as a wrong
    // try and returned with lead added.
    if (m_lines.GetSize() == 0) {
        m_bCorrect = TRUE;
        return -1;
    }
    if (countTry) ++m_nWrongTries;
    // Adding lead turns the position in the trimmed copy back into one in the typed text: "  the
    // cot" against "The cat." differs at 5 in the copy, and with two leading blanks the result is
    // 7.
    return furthest + lead;
}
