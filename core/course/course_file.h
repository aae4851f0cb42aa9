#pragma once
// CBaseCours: one course file ("cours.qv", or a language course file such
// as "FRA.QV") in memory: its header, lessons with their answers and parts,
// the sentences and their words with timing, the media names of the course
// and the course id.
//
// Lessons are numbered 1..L and sentences 1..N (global); an answer of a
// lesson is a run of its sentences closed by a non-zero end byte, which is
// the number of the lesson that follows the answer. Every query answers 0,
// -1 or an empty text for an argument out of range.
#include <array>
#include <vector>

#include "core/course/course_file_constants.h"
#include "platform/base/byte_order.h"
#include "platform/base/coll_array.h"
#include "platform/base/cstring.h"
#include "platform/base/win_types.h"

class CBaseCours {
public:
    // libraryVersion: the format version the caller was built for; any
    // other than 9 shows "Internal error: libraries mixed" (and goes on).
    explicit CBaseCours(WORD libraryVersion);
    ~CBaseCours() = default;
    CBaseCours(const CBaseCours&) = delete;
    CBaseCours& operator=(const CBaseCours&) = delete;

    // The path of the file; also sets the folder and the drive letter.
    void SetPath(const CString& path);
    // Header only, for course lists: 1, or 0 (object empty) when the file
    // cannot be opened, is shorter than 256 bytes or has the wrong magic.
    DWORD ReadHeader(const CString& path);
    // The same checks over the first `size` bytes of a file already read
    // (the stored path is left as it is).
    DWORD ReadHeaderBytes(const BYTE* bytes, size_t size);
    // The whole file at the stored path: its size, or 0 (object empty, path
    // kept) for a file that cannot be read or fails a check.
    DWORD Load();
    // The same checks and decoding over a whole file already in memory (the
    // stored path is left as it is): its size, or 0 (object empty).
    DWORD LoadBytes(std::vector<BYTE> bytes);
    void Reset(BOOL keepArrays);
    CString GetCourseId();
    CString& GetCourseId(CString& out) { return out = GetCourseId(); }

    // The two steps of Load after the checks. Decode returns the packed
    // bytes consumed, or kDecodeFailed when a count, length or text runs
    // past its part or disagrees with the header.
    static constexpr DWORD kDecodeFailed = 0xFFFFFFFFu;
    DWORD Decode(const BYTE* packed, DWORD packedLength, const BYTE* strings, DWORD stringLength);
    void BuildIndex();

    // Header fields.
    const BYTE* GetHeader() const { return m_header.data(); }
    WORD GetVersion() const { return u16(kestrova::course_file::kOffVersion); }
    BYTE GetLanguage() const { return m_header[kestrova::course_file::kOffLanguage]; }
    BYTE GetCharset() const { return m_header[kestrova::course_file::kOffCharset]; }
    BYTE GetLevelDigit() const { return static_cast<BYTE>(u32(kestrova::course_file::kOffTitles) >> 12 & 0x0F); }
    BYTE GetCourseNumber() const {
        return static_cast<BYTE>(u32(kestrova::course_file::kOffMediaDescription) >> 23 & 0x7F);
    }
    WORD GetLessonCount() const { return static_cast<WORD>(u32(kestrova::course_file::kOffCounts) & 0x3F); }
    WORD GetTotalSentenceCount() const {
        return static_cast<WORD>(u32(kestrova::course_file::kOffCounts) >> 6 & 0x1FF);
    }
    WORD GetOptionalStringCount() const {
        return static_cast<WORD>(u32(kestrova::course_file::kOffTitles) >> 24 & 0xFF);
    }
    DWORD GetPackedLength() const { return u32(kestrova::course_file::kOffCounts) >> 16; }
    DWORD GetStringLength() const { return u32(kestrova::course_file::kOffStringLength); }
    DWORD GetFileSize() const { return u32(kestrova::course_file::kOffFileSize); }
    DWORD GetChecksum() const { return u32(kestrova::course_file::kOffChecksum); }
    DWORD GetCreationTime() const { return u32(kestrova::course_file::kOffCreated); }
    DWORD GetModificationTime() const { return u32(kestrova::course_file::kOffModified); }
    DWORD GetMediaDescription() const { return u32(kestrova::course_file::kOffMediaDescription); }
    DWORD GetMediaFlags() const { return u32(kestrova::course_file::kOffMediaFlags); }
    BYTE GetPhraseNaming() const { return static_cast<BYTE>(GetMediaDescription() >> 16 & 3); }
    BYTE GetSoundExtensionIndex() const { return static_cast<BYTE>(GetMediaDescription() >> 21 & 3); }
    BYTE GetRecoKind() const { return static_cast<BYTE>(GetMediaFlags() >> 2 & 7); }
    BOOL HasWordTiming() const { return (GetMediaFlags() & 0x20) != 0; }
    BOOL IsProbed() const { return (GetMediaDescription() & 0x40000000u) != 0; }
    BOOL HasExerciseCatalogue() const { return (GetMediaDescription() & 0x80000000u) != 0; }
    BOOL HasHelpFile() const { return (GetMediaFlags() & 2) != 0; }
    BOOL HasSomeMedia() const { return (GetMediaFlags() & 1) != 0; }

    const CString& GetPath() const { return m_strPath; }
    BYTE GetDriveLetter() const { return m_driveLetter; }
    WORD GetScreenClass() const { return m_screenClass; }
    // The lesson limit (0 = all) and the number of lessons screens step through.
    void SetLessonLimit(WORD limit) { m_lessonLimit = limit; }
    WORD GetLessonLimit() const { return m_lessonLimit; }
    WORD GetEffectiveLessonCount() const { return m_lessonLimit != 0 ? m_lessonLimit : GetLessonCount(); }

    // Structure queries.
    WORD GetMaxAnswerCount() const;
    BYTE GetSentenceCount(WORD lesson) const;
    WORD GetAnswerCount(WORD lesson) const;
    WORD GetPartCount(WORD lesson, WORD answer) const;
    CString GetLessonTitle(WORD lesson) const;
    CString& GetLessonTitle(CString& out, WORD lesson) const { return out = GetLessonTitle(lesson); }
    CString GetSentenceText(WORD sentence) const;
    CString& GetSentenceText(CString& out, WORD sentence) const { return out = GetSentenceText(sentence); }
    CString GetLessonSentenceText(WORD lesson, WORD n) const;
    CString& GetLessonSentenceText(CString& out, WORD lesson, WORD n) const { return out = GetLessonSentenceText(lesson, n); }
    WORD GetSentenceId(WORD lesson, WORD n) const;
    CString GetPartText(WORD lesson, WORD answer, WORD part) const;
    CString& GetPartText(CString& out, WORD lesson, WORD answer, WORD part) const { return out = GetPartText(lesson, answer, part); }
    WORD GetPartId(WORD lesson, WORD answer, WORD part) const;
    // Any of the three outputs may be null.
    int LocateSentence(WORD sentence, WORD* lesson, WORD* answer, WORD* part) const;
    CString GetAnswerComment(WORD lesson, WORD answer) const;
    BYTE GetNextLesson(WORD lesson, WORD answer) const;
    CString GetFolder() const { return m_strFolder; }
    CString& GetFolder(CString& out) const { return out = m_strFolder; }
    CString GetTitle1() const { return m_strTitle1; }
    CString GetTitle2() const { return m_strTitle2; }
    // Per-sentence and per-lesson values kept from the file.
    WORD GetSentenceLengthValue(WORD sentence) const;
    BYTE GetEndByte(WORD sentence) const;
    BOOL HasVideo(WORD lesson) const;
    BOOL HasPicture(WORD lesson, int sizeClass) const;

    // Word queries.
    int SplitWords(WORD sentence, CStringArray* words, CWordArray* offsets) const;
    int WordAtTime(WORD sentence, int time, int totalLength, CString* word, int* start, int* end,
                   int* wordIndex) const;
    int GetWordDuration(int length, WORD sentence, int word) const;
    int GetWordStart(int length, WORD sentence, int word) const;

    // Media names (full paths, or empty).
    CString GetVideoPath(WORD lesson);
    CString& GetVideoPath(CString& out, WORD lesson) { return out = GetVideoPath(lesson); }
    CString GetQuestionSoundPath(WORD lesson);
    CString& GetQuestionSoundPath(CString& out, WORD lesson) { return out = GetQuestionSoundPath(lesson); }
    CString GetAnswerSoundPath(WORD lesson, WORD answer);
    CString& GetAnswerSoundPath(CString& out, WORD lesson, WORD answer) { return out = GetAnswerSoundPath(lesson, answer); }
    CString GetLocutionPath(WORD lesson, WORD answer, WORD part);
    CString& GetLocutionPath(CString& out, WORD lesson, WORD answer, WORD part) { return out = GetLocutionPath(lesson, answer, part); }
    CString GetSentenceSoundPath(WORD sentence);
    CString& GetSentenceSoundPath(CString& out, WORD sentence) { return out = GetSentenceSoundPath(sentence); }
    CString GetPicturePath(WORD lesson, int sizeClass);
    CString& GetPicturePath(CString& out, WORD lesson, int sizeClass) { return out = GetPicturePath(lesson, sizeClass); }
    CString GetRecoResourcePath(int kind);
    CString GetVocabularyName(WORD sentence, int kind);
    CString GetVocabularyPath(WORD lesson, WORD answer, WORD part, int kind);
    CString GetExerciseIniPath();
    CString GetHelpFilePath();
    CString& GetHelpFilePath(CString& out) { return out = GetHelpFilePath(); }
    CString GetSoundExtension() const;
    static CString GetSoundExtension(int index);
    int ProbeMedia(BOOL force);

private:
    WORD u16(size_t at) const { return kestrova::load_le16(&m_header[at]); }
    DWORD u32(size_t at) const { return kestrova::load_le32(&m_header[at]); }
    void set_u16(size_t at, WORD v);
    void set_u32(size_t at, DWORD v);
    void set_bits(size_t at, int first, int count, DWORD value);
    void NewHeader();
    void ReadTitles();
    void ClearModel();
    BOOL LessonInRange(WORD lesson) const {
        return lesson >= 1 && lesson <= GetLessonCount() && lesson < m_firstSentence.size();
    }
    BOOL SentenceInRange(WORD sentence) const { return sentence >= 1 && sentence <= m_sentenceTexts.size(); }
    // 0-based index of the lesson's first sentence (the lesson in range).
    int FirstSentence(WORD lesson) const { return m_firstSentence[lesson - 1]; }
    // The 0-based index of part `part` of answer `answer`, or -1.
    int PartIndex(WORD lesson, WORD answer, WORD part) const;
    CString LocutionName(WORD lesson, WORD answer, WORD part, int naming, int extension) const;
    BOOL FileFound(const CString& path) const;
    void SetLessonFlag(std::vector<BYTE>& flags, WORD lesson, BOOL value);

    std::array<BYTE, kestrova::course_file::kHeaderSize> m_header{};
    CString m_strPath;
    CString m_strTitle1;
    CString m_strTitle2;
    CString m_strCourseId;
    std::vector<CString> m_lessonTitles;
    std::vector<CString> m_optionalStrings;
    std::vector<CString> m_sentenceTexts;
    std::vector<BYTE> m_sentencesPerLesson;
    std::vector<BYTE> m_endBytes;
    std::vector<BYTE> m_lessonAttrA;
    std::vector<BYTE> m_optionalAttrC;
    std::vector<BYTE> m_sentenceAttrB;
    std::vector<BYTE> m_lessonAttrD;
    std::vector<BYTE> m_optionalIndex;
    std::vector<BYTE> m_picture1;
    std::vector<BYTE> m_picture2;
    std::vector<BYTE> m_picture3;
    std::vector<BYTE> m_video;
    std::vector<BYTE> m_lessonFlagG;
    std::vector<BYTE> m_wordDuration;
    std::vector<WORD> m_firstSentence;
    std::vector<WORD> m_sentenceLength;
    std::vector<WORD> m_wordStart;
    std::vector<WORD> m_firstWord;
    CString m_strFolder;
    BYTE m_driveLetter = 0;
    kestrova::course_file::Checksum m_checksum;
    WORD m_screenClass = 2;
    WORD m_lessonLimit = 0;
};

// The course file at `path` through SetPath and Load: a first try, then up
// to `retries` more with a 100 ms pause (on the program clock) before each,
// for a file another process may still be writing: the size read, or 0.
DWORD LoadCourseFileWithRetry(CBaseCours& course, const CString& path, int retries = 100);
// ReadHeader the same way: 1, or 0 when every attempt failed.
DWORD ReadCourseHeaderWithRetry(CBaseCours& course, const CString& path, int attempts);
