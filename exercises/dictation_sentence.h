#pragma once
// One sentence of the dictation: its accepted wordings, how a typed answer is
// judged against them, and its result.
#include <memory>

#include "platform/base/coll_array.h"
#include "platform/base/cstring.h"
#include "platform/base/object.h"

class CBaseCours;
class CSon;

class CUneDictee : public CObject {
    DECLARE_SERIAL(CUneDictee)
public:
    // Comparison levels of CheckAnswer.
    static constexpr int kStrict = 0;
    static constexpr int kLenient = 10;

    CUneDictee();
    ~CUneDictee() override;

    // Accepted lines (count and strings), best line, typed answer, wrong
    // tries, correct, sound path; all integers 32 bits.
    void Serialize(CArchive& ar) override;

    // What a media code names: its form ('Q' lesson question, 'R' answer,
    // 'L' part) after the fallbacks for a digit 0, and its numbers.
    struct MediaCode {
        char form = 0;
        WORD lesson = 0, answer = 0, part = 0;
    };
    // A code of 4 to 6 characters: LLLQ, LLLRa or LLLLap (digits read as
    // numbers; p 0 gives the answer form, a 0 the lesson form). FALSE for
    // anything else.
    static BOOL ParseMediaCode(const CString& value, MediaCode& code);

    // The sentence's sound from its reference: a name ending in ".wav" (any
    // case) in courseFolder's "EXERCICE\WAV\" (missing: message 4718 with
    // the path, failure), or a media code of course, whose text becomes the
    // first accepted line. Anything else fails silently.
    BOOL SetSound(const CString& value, const CString& courseFolder, CBaseCours* course);
    // SetSound, then the section's TEXT1, TEXT2, ... of the exercise file up
    // to the first empty one, each an accepted line.
    BOOL Load(const CString& value, const CString& file, const CString& section, const CString& courseFolder,
              CBaseCours* course);

    // Plays the whole sound once (waiting for its end when asked): at 18000 Hz under the
    // setting Speed 1, 15000 Hz under 2, else at its own rate. Nothing
    // without a sound; a sound the player refuses plays nothing.
    void Play(BOOL wait = TRUE);
    // TRUE while a sound started by Play is still playing.
    BOOL IsPlaying();
    void StopSound();

    // Judges typed against every accepted line: -1 when one accepts it (that
    // line becomes the best line), else the furthest error position over the
    // lines, in the typed text (leading blanks counted). A failed comparison
    // adds a wrong try when countTry. A sentence without accepted lines
    // accepts anything.
    int CheckAnswer(const CString& typed, int level, BOOL countTry);
    // The accepted line at the best-line index; empty without lines.
    CString GetAcceptedLine() const;
    // Appends a wording, trimmed as the exercise file's lines are.
    void AddAcceptedLine(const CString& line);

    // Trims white space at both ends and turns every CR LF into one blank;
    // returns how many white-space characters left the start.
    static int NormalizeText(CString& text);
    // First position where the texts differ; -1 when equal, the shorter
    // length when one starts the other.
    static int CompareExact(const CString& typed, const CString& accepted);
    // Word by word after lowering both in codePage, separators ignored: -1
    // when every word matches and both end together, else the position in
    // typed of the first differing character (or where its words stopped).
    static int CompareWords(const CString& typed, const CString& accepted, UINT codePage);
    // Position of the first character at or after pos that is no separator
    // (blank, tab, ' , . ; : ? ! inverted ? and !, -).
    static int SkipSeparators(const CString& text, int pos);
    // End of the word starting at pos: the next separator or the text's end.
    // A double-byte character of codePage is never split.
    static int NextWord(const CString& text, int pos, UINT codePage);
    // -1 when the two words are equal, else the offset of their first
    // difference (the shorter word's length when one starts the other).
    static int FirstDifference(const char* a, int aLength, const char* b, int bLength);

    CString m_strAnswer;
    int m_nWrongTries = 0;
    BOOL m_bCorrect = FALSE;
    CStringArray m_lines;
    int m_nBestLine = 0;
    CString m_strSoundPath;

private:
    std::unique_ptr<CSon> m_pSon;  // made on the first Play
    BOOL m_bSoundRefused = FALSE;
};
