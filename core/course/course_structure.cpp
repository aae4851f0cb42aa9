// The structure queries of a loaded course: lessons, answers, parts and
// sentences, all through the first-sentence-of-lesson table.
#include "core/course/course_file.h"

BYTE CBaseCours::GetSentenceCount(WORD lesson) const {
    return LessonInRange(lesson) ? m_sentencesPerLesson[lesson - 1] : 0;
}

WORD CBaseCours::GetAnswerCount(WORD lesson) const {
    if (!LessonInRange(lesson)) return 0;
    WORD count = 0;
    // The table holds 0-based sentence indices, and entry number lesson is where the following
    // lesson begins, so it serves as the exclusive end. The last lesson is read the same way, so
    // the table needs one entry more than there are lessons. End bytes 0, 5, 0, 0, 7 give two
    // answers.
    for (int i = FirstSentence(lesson); i < m_firstSentence[lesson]; ++i)
        if (m_endBytes[i] != 0) ++count;
    return count;
}

WORD CBaseCours::GetMaxAnswerCount() const {
    WORD most = 0;
    for (WORD l = 1; l <= GetLessonCount(); ++l) {
        // A lesson cannot have more answers than sentences.
        if (GetSentenceCount(l) <= most) continue;
        most = std::max(most, GetAnswerCount(l));
    }
    return most;
}

// Gives a 0-based index into the sentence arrays, or -1. A nonzero end byte closes an answer, so
// counter moves on only after that sentence has been tested. With end bytes 0, 3, 0, 0, 2, answer
// 2 part 2 is the lesson's fourth sentence.
int CBaseCours::PartIndex(WORD lesson, WORD answer, WORD part) const {
    if (!LessonInRange(lesson) || answer == 0 || part == 0) return -1;
    WORD counter = 1;
    WORD parts = 0;
    for (int i = FirstSentence(lesson); i < m_firstSentence[lesson]; ++i) {
        if (counter == answer && ++parts == part) return i;
        if (m_endBytes[i] != 0) ++counter;
    }
    return -1;
}

// PartIndex also finds parts of an answer left open at the lesson's end; this counts only an
// answer whose closing end byte is reached.
WORD CBaseCours::GetPartCount(WORD lesson, WORD answer) const {
    if (!LessonInRange(lesson) || answer == 0) return 0;
    WORD counter = 1;
    WORD parts = 0;
    for (int i = FirstSentence(lesson); i < m_firstSentence[lesson]; ++i) {
        if (counter == answer) {
            ++parts;
            if (m_endBytes[i] != 0) return parts;
        }
        if (m_endBytes[i] != 0) ++counter;
    }
    return 0;  // the lesson ended before the answer was closed
}

CString CBaseCours::GetLessonTitle(WORD lesson) const {
    return LessonInRange(lesson) && lesson <= m_lessonTitles.size() ? m_lessonTitles[lesson - 1] : CString();
}

CString CBaseCours::GetSentenceText(WORD sentence) const {
    return SentenceInRange(sentence) ? m_sentenceTexts[sentence - 1] : CString();
}

CString CBaseCours::GetLessonSentenceText(WORD lesson, WORD n) const {
    if (!LessonInRange(lesson) || n == 0 || n > GetSentenceCount(lesson)) return CString();
    return m_sentenceTexts[FirstSentence(lesson) + n - 1];
}

// Turns a position in a lesson into the 1-based number that GetSentenceText and LocateSentence
// take: if the lesson starts at index 10, its sentence 1 has id 11.
WORD CBaseCours::GetSentenceId(WORD lesson, WORD n) const {
    if (!LessonInRange(lesson) || n == 0 || n > GetSentenceCount(lesson)) return 0;
    return static_cast<WORD>(FirstSentence(lesson) + n);
}

CString CBaseCours::GetPartText(WORD lesson, WORD answer, WORD part) const {
    const int i = PartIndex(lesson, answer, part);
    return i < 0 ? CString() : m_sentenceTexts[i];
}

WORD CBaseCours::GetPartId(WORD lesson, WORD answer, WORD part) const {
    // Each earlier answer takes at least one sentence, so answer 3 part 2 needs at least 4. The
    // test also stops an empty lesson here, before the shortcut below could return a sentence that
    // is not its own.
    if (!LessonInRange(lesson) || answer == 0 || part == 0 || answer + part - 1 > GetSentenceCount(lesson)) return 0;
    if (answer == 1 && part == 1) return static_cast<WORD>(FirstSentence(lesson) + 1);
    const int i = PartIndex(lesson, answer, part);
    return i < 0 ? 0 : static_cast<WORD>(i + 1);
}

// The reverse of GetPartId. When it returns 0 the outputs are untouched; null outputs are skipped.
int CBaseCours::LocateSentence(WORD sentence, WORD* lesson, WORD* answer, WORD* part) const {
    if (!SentenceInRange(sentence)) return 0;
    const int index = sentence - 1;
    // Stops at the first lesson whose end lies beyond the index, which also steps over empty
    // lessons. If lesson 1 ends at 3, sentence 4 has index 3 and belongs to a later lesson.
    WORD l = 1;
    while (l <= GetLessonCount() && m_firstSentence[l] <= index) ++l;
    if (l > GetLessonCount()) return 0;
    WORD a = 1, p = 1;
    for (int i = FirstSentence(l); i < m_firstSentence[l]; ++i) {
        if (i == index) {
            if (lesson != nullptr) *lesson = l;
            if (answer != nullptr) *answer = a;
            if (part != nullptr) *part = p;
            return 1;
        }
        if (m_endBytes[i] != 0) {
            p = 1;
            ++a;
        } else {
            ++p;
        }
    }
    return 0;
}

CString CBaseCours::GetAnswerComment(WORD lesson, WORD answer) const {
    for (WORD part = 1; part <= GetSentenceCount(lesson); ++part) {
        const int i = PartIndex(lesson, answer, part);
        if (i < 0) break;
        // The first part with a usable index decides; 255 or an index beyond the string table
        // moves on to the next part.
        const BYTE index = m_optionalIndex[i];
        if (index != 255 && index < m_optionalStrings.size()) return m_optionalStrings[index];
    }
    return CString();
}

BYTE CBaseCours::GetNextLesson(WORD lesson, WORD answer) const {
    if (!LessonInRange(lesson) || answer == 0) return 0;
    WORD counter = 1;
    for (int i = FirstSentence(lesson); i < m_firstSentence[lesson]; ++i) {
        if (m_endBytes[i] == 0) continue;
        // The end byte that closes the answer is itself the result, so 0 is left to mean that no
        // such closed answer exists.
        if (counter == answer) return m_endBytes[i];
        ++counter;
    }
    return 0;
}

WORD CBaseCours::GetSentenceLengthValue(WORD sentence) const {
    return SentenceInRange(sentence) ? m_sentenceLength[sentence - 1] : 0;
}

BYTE CBaseCours::GetEndByte(WORD sentence) const { return SentenceInRange(sentence) ? m_endBytes[sentence - 1] : 0; }

BOOL CBaseCours::HasVideo(WORD lesson) const { return LessonInRange(lesson) && m_video[lesson - 1] != 0; }

BOOL CBaseCours::HasPicture(WORD lesson, int sizeClass) const {
    if (!LessonInRange(lesson)) return FALSE;
    switch (sizeClass) {
    case 1: return m_picture1[lesson - 1] != 0;
    case 2: return m_picture2[lesson - 1] != 0;
    case 3: return m_picture3[lesson - 1] != 0;
    default: return FALSE;
    }
}
