/*
 * Turns the bytes of a course file into the model that the queries of CBaseCours read, and builds
 * or checks its 256-byte header. Load reads the file at the stored path and passes it to
 * LoadBytes, which checks markers, lengths and checksum before Decode fills the arrays and
 * BuildIndex completes them. Decode walks two parts side by side: the packed part gives counts,
 * lengths and attributes, the string part the bare text. ReadHeader stops after the header. A
 * failed load or header read goes back through Reset, so no half-read course remains, while the
 * path survives for another try.
 */
#include "core/course/course_file.h"

#include <cstring>
#include <memory>

#include "core/config/course_config.h"
#include "core/config/language_table.h"
#include "core/course/course_words.h"
#include "platform/base/byte_order.h"
#include "platform/base/clock.h"
#include "platform/base/exception_owner.h"
#include "platform/fs/file.h"
#include "platform/base/message_box.h"
#include "platform/base/tick.h"

namespace cf = kestrova::course_file;

namespace {

// Reads the packed part one byte at a time; any read past its end fails the
// whole decode instead of touching memory beyond it.
class PackedReader {
public:
    PackedReader(const BYTE* bytes, DWORD length) : in_(bytes, length) {}

    // Callers must test the result before using `out`, which is assigned even when the read ran
    // past the end.
    bool byte(BYTE& out) {
        out = in_.u8();
        return in_.ok();
    }
    // The packed part keeps its 16-bit values high byte first.
    bool be16(WORD& out) {
        out = in_.u16be();
        return in_.ok();
    }
    // Two values to a byte, the first in the low half.
    bool nibbles(size_t count, std::vector<BYTE>& out) {
        // Each call starts on a fresh byte, so an odd count leaves the high half of its last byte
        // unused: three values take two bytes, and a first byte of 0x21 gives 1, then 2.
        out.assign(count, 0);
        BYTE b = 0;
        for (size_t i = 0; i < count; ++i) {
            if (i % 2 == 0 && !byte(b)) return false;
            out[i] = i % 2 == 0 ? (b & 0x0F) : static_cast<BYTE>(b >> 4);
        }
        return true;
    }
    // Eight values to a byte, least significant bit first.
    bool bits(size_t count, std::vector<BYTE>& out) {
        // Rounds up to whole bytes like nibbles: nine flags take two bytes, and a first byte of
        // 0x05 sets flags 0 and 2.
        out.assign(count, 0);
        BYTE b = 0;
        for (size_t i = 0; i < count; ++i) {
            if (i % 8 == 0 && !byte(b)) return false;
            out[i] = (b >> (i % 8)) & 1;
        }
        return true;
    }
    DWORD consumed() const { return static_cast<DWORD>(in_.position()); }

private:
    kestrova::ByteReader in_;
};

// Cuts the texts from the string part in order.
class StringReader {
public:
    StringReader(const BYTE* bytes, DWORD length) : in_(bytes, length) {}
    // The string part has no separators or lengths of its own; `count` comes from the packed part,
    // so texts must be cut in the order they were written. On failure `out` keeps its old value.
    bool cut(DWORD count, CString& out) {
        const auto text = in_.view(count);
        if (!in_.ok()) return false;
        out = CString(reinterpret_cast<const char*>(text.data()), static_cast<int>(count));
        return true;
    }

private:
    kestrova::ByteReader in_;
};

// Widths of 640, 800 and 1024 give classes 1, 2 and 3; both 780 and 999 still belong to class 2.
WORD screen_class_of(int width) {
    if (width < 780) return 1;
    if (width >= 1000) return 3;
    return 2;
}

DWORD now_seconds() { return static_cast<DWORD>(kestrova::clock::wall_us() / 1000000); }

}  // namespace

// A version mismatch only shows the message, and construction continues. The arrays are still
// empty here, so Reset may keep them and just write a fresh header.
CBaseCours::CBaseCours(WORD libraryVersion) {
    if (libraryVersion != cf::kCurrentVersion) AfxMessageBox("Internal error: libraries mixed", MB_OK);
    m_screenClass = screen_class_of(g_CourseConfig.GetScreenWidth());
    Reset(TRUE);
}

void CBaseCours::set_u16(size_t at, WORD v) { kestrova::store_le16(&m_header[at], v); }

void CBaseCours::set_u32(size_t at, DWORD v) { kestrova::store_le32(&m_header[at], v); }

// Replaces `count` bits from bit `first` and leaves the others alone; excess bits of `value` are
// masked off. With first 6 and count 9 the mask is 0x1FF << 6 = 0x7FC0. A count of 32 has its own
// case because shifting a 32-bit value by 32 is undefined; there 0 - 1 wraps to all ones.
void CBaseCours::set_bits(size_t at, int first, int count, DWORD value) {
    const DWORD mask = ((count == 32 ? 0u : 1u << count) - 1u) << first;
    set_u32(at, (u32(at) & ~mask) | ((value << first) & mask));
}

void CBaseCours::NewHeader() {
    m_header.fill(0);
    std::memcpy(&m_header[cf::kOffMagic], cf::kMagic, 4);
    set_u16(cf::kOffHeaderSize, cf::kHeaderSize);
    set_u16(cf::kOffVersion, cf::kCurrentVersion);
    set_u32(cf::kOffCounts, cf::kCountsReservedBit);
    set_u32(cf::kOffMediaDescription, cf::kMediaReservedHigh | cf::kMediaReservedLow);
    // The clock is read once so that a new header has equal creation and modification times.
    const DWORD now = now_seconds();
    set_u32(cf::kOffCreated, now);
    set_u32(cf::kOffModified, now);
    set_u32(cf::kOffFileSize, cf::kHeaderSize);
}

// Path, folder and drive letter stay, which lets Load clear the object first and then open the
// stored path. The course id goes because it may have come from the old header.
void CBaseCours::ClearModel() {
    m_strTitle1.Empty();
    m_strTitle2.Empty();
    m_strCourseId.Empty();
    for (auto* v : {&m_lessonTitles, &m_optionalStrings, &m_sentenceTexts}) v->clear();
    for (auto* v : {&m_sentencesPerLesson, &m_endBytes, &m_lessonAttrA, &m_optionalAttrC, &m_sentenceAttrB,
                    &m_lessonAttrD, &m_optionalIndex, &m_picture1, &m_picture2, &m_picture3, &m_video,
                    &m_lessonFlagG, &m_wordDuration})
        v->clear();
    for (auto* v : {&m_firstSentence, &m_sentenceLength, &m_wordStart, &m_firstWord}) v->clear();
}

// The header, lesson limit and checksum start afresh in either case; `keepArrays` spares only the
// titles, the cached course id and the decoded arrays.
void CBaseCours::Reset(BOOL keepArrays) {
    if (!keepArrays) ClearModel();
    NewHeader();
    m_lessonLimit = 0;
    m_checksum = cf::Checksum();
}

// Splits "c:\courses\FRA\cours.qv" into drive letter 'C' and folder "c:\courses\FRA\". The cached
// course id is dropped because GetCourseId may have taken it from the former path.
void CBaseCours::SetPath(const CString& path) {
    m_strPath = path;
    m_strCourseId.Empty();
    const auto is_letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
    const bool has_drive = path.GetLength() >= 2 && path[1] == ':';
    // Clearing bit 0x20 turns a lower-case ASCII letter into upper case: 'c' (0x63) becomes 'C'
    // (0x43). Zero means the path names no drive letter.
    m_driveLetter = has_drive && is_letter(path[0]) ? static_cast<BYTE>(path[0] & ~0x20) : 0;

    const CString drive = has_drive ? path.Left(2) : CString();
    const CString rest = has_drive ? path.Mid(2) : path;
    // ReverseFind gives -1 when nothing is found, so a bare file name makes `cut` + 1 zero and the
    // directory empty.
    const int cut = std::max(rest.ReverseFind('\\'), rest.ReverseFind('/'));
    CString directory = rest.Left(std::min(cut + 1, 255));
    if (!directory.IsEmpty() && directory[directory.GetLength() - 1] != '\\')
        directory.SetAt(directory.GetLength() - 1, '\\');
    m_strFolder = m_driveLetter != 0 ? drive + directory : directory;
}

void CBaseCours::ReadTitles() {
    // One header word packs both lengths: bits 0-4 for the first title, bits 5-11 for the second.
    // A low part of 0x145 means 5 and 10 characters. The second text follows the first directly,
    // so its start depends on the first length.
    const DWORD titles = u32(cf::kOffTitles);
    const int len1 = static_cast<int>(titles & 0x1F);
    const int len2 = static_cast<int>(titles >> 5 & 0x7F);
    // 69 + 31 + 127 stays inside the 256-byte header.
    m_strTitle1 = CString(reinterpret_cast<const char*>(&m_header[cf::kOffTitleText]), len1);
    m_strTitle2 = CString(reinterpret_cast<const char*>(&m_header[cf::kOffTitleText + len1]), len2);
}

DWORD CBaseCours::ReadHeader(const CString& path) {
    Reset(FALSE);
    SetPath(path);
    std::array<BYTE, cf::kHeaderSize> header{};
    UINT got = 0;
    {
        CFile file;
        // Sharing is open to writers here, unlike in Load, since only the header is wanted. A
        // failed read leaves `got` at 0, which ReadHeaderBytes refuses as too short.
        if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone)) return 0;
        try {
            got = file.Read(header.data(), cf::kHeaderSize);
        } catch (CFileException* raw) {
            CaughtException<CFileException> e(raw);
            got = 0;
        }
        file.Abort();
    }
    return ReadHeaderBytes(header.data(), got);
}

// Success replaces the header and titles but does not clear arrays of an earlier load; ReadHeader
// resets first for that. The lesson count is set to 0 at the end, so LessonInRange refuses every
// lesson.
DWORD CBaseCours::ReadHeaderBytes(const BYTE* bytes, size_t size) {
    if (size < cf::kHeaderSize) {
        Reset(FALSE);
        return 0;
    }
    std::memcpy(m_header.data(), bytes, cf::kHeaderSize);
    if (GetVersion() < cf::kFirstNewHeaderVersion) {
        // In the old layout the upper half of this word is not the packed length, and the times
        // lie at other offsets. Header-only reading drops these values, while LoadBytes fetches
        // them from their old places.
        set_u32(cf::kOffCounts, u32(cf::kOffCounts) & 0xFFFF);
        set_u32(cf::kOffCreated, 0);
        set_u32(cf::kOffModified, 0);
        if (u32(cf::kOffMagic) != cf::kOldMagic) {
            Reset(FALSE);
            return 0;
        }
    } else if (std::memcmp(&m_header[cf::kOffMagic], cf::kMagic, 4) != 0) {
        Reset(FALSE);
        return 0;
    }
    ReadTitles();
    // The object answers every lesson query as empty.
    set_bits(cf::kOffCounts, 0, 6, 0);
    return 1;
}

DWORD CBaseCours::Load() {
    Reset(FALSE);
    std::vector<BYTE> bytes;
    try {
        // This constructor throws when the file cannot be opened, for example while another
        // process holds it for writing. The handler turns that into 0, which
        // LoadCourseFileWithRetry takes as a reason to try again.
        CFile file(m_strPath, CFile::modeRead | CFile::shareDenyWrite);
        const DWORD length = file.GetLength();
        // A file longer than any the format can describe is refused unread.
        if (length < cf::kHeaderSize + cf::kTrailerSize || length > cf::kMaxFileSize) return 0;
        bytes.resize(length);
        const UINT got = file.Read(bytes.data(), length);
        file.Close();
        if (got < length) return 0;
    } catch (CFileException* raw) {
        CaughtException<CFileException> e(raw);
        return 0;
    }
    return LoadBytes(std::move(bytes));
}

// Takes its own copy of the bytes because the checksum field is zeroed in place below. The order
// matters: sizes and markers first, then the checksum, and only then the decoding.
DWORD CBaseCours::LoadBytes(std::vector<BYTE> bytes) {
    Reset(FALSE);
    const DWORD length = static_cast<DWORD>(bytes.size());
    if (bytes.size() < cf::kHeaderSize + cf::kTrailerSize || bytes.size() > cf::kMaxFileSize) return 0;
    BYTE* const buffer = bytes.data();

    const auto fail = [this]() -> DWORD {
        Reset(FALSE);
        return 0;
    };
    std::memcpy(m_header.data(), buffer, cf::kHeaderSize);
    const BYTE* trailer = buffer + length - cf::kTrailerSize;
    if (GetVersion() < cf::kFirstNewHeaderVersion) {
        const BYTE* h = buffer;
        // Rebuilds the current layout in m_header so that the getters work for old files too:
        // counts in the low half, packed length in the high half. Counts 0x0083 (3 lessons, 2
        // sentences) and length 0x0120 give 0x01200083.
        set_u32(cf::kOffCounts, kestrova::load_le16(h + cf::kOffCounts) | static_cast<DWORD>(kestrova::load_le16(h + cf::kOffOldPackedLength)) << 16);
        set_u32(cf::kOffCreated, kestrova::load_le32(h + cf::kOffOldCreated));
        set_u32(cf::kOffModified, kestrova::load_le32(h + cf::kOffOldModified));
        if (kestrova::load_le32(h) != cf::kOldMagic || kestrova::load_le32(trailer) != cf::kOldTrailer) return fail();
    } else if (std::memcmp(buffer, cf::kMagic, 4) != 0 || std::memcmp(trailer, cf::kTrailer, 4) != 0) {
        return fail();
    }
    if (length != GetFileSize()) return fail();
    const DWORD packedLength = GetPackedLength();
    const DWORD stringLength = GetStringLength();
    // The parts must fill the file exactly (in 64 bits: S comes from the file).
    if (static_cast<uint64_t>(cf::kHeaderSize) + packedLength + stringLength + cf::kTrailerSize != length)
        return fail();

    // The sum is defined over the file with its checksum field set to zero. The stored value is
    // read from m_header, a separate copy, and the sum runs over the raw buffer, so the fields
    // rewritten for old versions do not affect it.
    const DWORD stored = GetChecksum();
    std::memset(buffer + cf::kOffChecksum, 0, 4);
    m_checksum.start();
    m_checksum.feed(buffer, cf::kHeaderSize);
    m_checksum.feed(buffer + cf::kHeaderSize, packedLength);
    m_checksum.feed(buffer + cf::kHeaderSize + packedLength, stringLength);
    m_checksum.feed(trailer, cf::kTrailerSize);
    if (m_checksum.value() != stored) return fail();

    const DWORD consumed = Decode(buffer + cf::kHeaderSize, packedLength, buffer + cf::kHeaderSize + packedLength, stringLength);
    // Unread packed bytes count as an error too. kDecodeFailed can never match by accident,
    // because the packed length is a 16-bit value.
    if (consumed != packedLength) return fail();
    // What the file says of its media is the writing tool's guess: the
    // probe works it out again, once for this load.
    set_bits(cf::kOffMediaDescription, 30, 1, 0);
    // Needed before any lesson query: LessonInRange also checks the size of m_firstSentence, which
    // is filled here.
    BuildIndex();
    return length;
}

// The reads follow the order of the fields in the file, so moving, adding or dropping one shifts
// everything after it. The counts and version come from m_header, which must be set beforehand.
DWORD CBaseCours::Decode(const BYTE* packed, DWORD packedLength, const BYTE* strings, DWORD stringLength) {
    PackedReader p(packed, packedLength);
    StringReader s(strings, stringLength);
    // The header's bit fields limit these to 63 lessons, 511 sentences and 255 optional strings.
    const size_t L = GetLessonCount();
    const size_t N = GetTotalSentenceCount();
    const size_t K = GetOptionalStringCount();
    const WORD version = GetVersion();

    ReadTitles();
    if (!p.nibbles(L, m_sentencesPerLesson)) return kDecodeFailed;
    size_t total = 0;
    for (BYTE n : m_sentencesPerLesson) total += n;
    // Later steps index sentences through the per-lesson counts, so their sum must agree with the
    // header: counts of 3, 4 and 2 need N = 9.
    if (total != N) return kDecodeFailed;

    m_lessonTitles.assign(L, CString());
    for (CString& title : m_lessonTitles) {
        WORD length;
        if (!p.be16(length) || (length & 0x8000) != 0 || !s.cut(length, title)) return kDecodeFailed;
    }
    m_sentenceTexts.assign(N, CString());
    for (CString& text : m_sentenceTexts) {
        BYTE length;
        if (!p.byte(length) || !s.cut(length, text)) return kDecodeFailed;
    }
    m_optionalStrings.assign(K, CString());
    for (CString& text : m_optionalStrings) {
        BYTE length;
        if (!p.byte(length) || !s.cut(length, text)) return kDecodeFailed;
    }
    m_endBytes.assign(N, 0);
    for (BYTE& b : m_endBytes)
        if (!p.byte(b)) return kDecodeFailed;
    if (!p.nibbles(L, m_lessonAttrA) || !p.nibbles(N, m_sentenceAttrB) || !p.nibbles(K, m_optionalAttrC))
        return kDecodeFailed;

    std::vector<BYTE> present;
    if (!p.bits(N, present)) return kDecodeFailed;
    // 255 marks a sentence without an optional string. It cannot clash with a real index, since K
    // is at most 255 and the last index therefore 254. Marks 0, 1, 0, 1 give 255, 0, 255, 1.
    m_optionalIndex.assign(N, 255);
    size_t next = 0;
    for (size_t i = 0; i < N; ++i) {
        if (present[i] == 0) continue;
        // More marked sentences than optional strings would index past them.
        if (next >= K) return kDecodeFailed;
        m_optionalIndex[i] = static_cast<BYTE>(next++);
    }
    if (!p.nibbles(L, m_lessonAttrD)) return kDecodeFailed;
    m_sentenceLength.assign(N, 0);
    for (WORD& v : m_sentenceLength)
        if (!p.be16(v)) return kDecodeFailed;

    // Version 1 has none of these flags, and BuildIndex later fills them with zeros. Version 2
    // puts five more flag lists in front, which are read only to move past them: with 10 lessons,
    // 5 times 2 bytes.
    if (version >= 2) {
        std::vector<BYTE> skipped;
        if (version == 2)
            for (int i = 0; i < 5; ++i)
                if (!p.bits(L, skipped)) return kDecodeFailed;
        if (!p.bits(L, m_video) || !p.bits(L, m_lessonFlagG) || !p.bits(L, m_picture1) || !p.bits(L, m_picture2) ||
            !p.bits(L, m_picture3))
            return kDecodeFailed;
    }

    if (HasWordTiming()) {
        m_firstWord.assign(N, 0);
        for (size_t i = 0; i < N; ++i) {
            // Index of the sentence's first word in the two word arrays: sentences of 3 and 2
            // words get 0 and 3. A WORD suffices for a loaded file, as 65535 packed bytes at 3 per
            // word hold at most 21845 words.
            m_firstWord[i] = static_cast<WORD>(m_wordStart.size());
            // The file stores no word count, so split_words decides how many entries are read. A
            // change in how it splits would put the reader out of step with existing files.
            const size_t words = kestrova::split_words(m_sentenceTexts[i].view()).size();
            for (size_t w = 0; w < words; ++w) {
                WORD start;
                BYTE duration;
                if (!p.be16(start) || !p.byte(duration)) return kDecodeFailed;
                m_wordStart.push_back(start);
                m_wordDuration.push_back(duration);
            }
        }
    }
    return p.consumed();
}

// Pads only arrays that are shorter than the header's counts, such as the flags of a version 1
// file; decoded values stay as they are.
void CBaseCours::BuildIndex() {
    const size_t L = GetLessonCount();
    const size_t N = GetTotalSentenceCount();
    const size_t K = GetOptionalStringCount();
    if (L != 0)
        for (auto* v : {&m_sentencesPerLesson, &m_lessonAttrA, &m_lessonAttrD, &m_picture1, &m_picture2, &m_picture3,
                        &m_video, &m_lessonFlagG})
            if (v->size() < L) v->resize(L, 0);
    for (auto* v : {&m_endBytes, &m_sentenceAttrB}) if (v->size() < N) v->resize(N, 0);
    if (m_optionalIndex.size() < N) m_optionalIndex.resize(N, 255);
    if (m_sentenceLength.size() < N) m_sentenceLength.resize(N, 0);
    if (m_optionalAttrC.size() < K) m_optionalAttrC.resize(K, 0);

    // Running totals with one extra entry at the end: counts 3, 4, 2 give 0, 3, 7, 9. Lesson n
    // covers the 0-based sentences from entry n - 1 up to, but not including, entry n.
    m_firstSentence.assign(L + 1, 0);
    for (size_t i = 1; i <= L; ++i)
        m_firstSentence[i] = static_cast<WORD>(m_firstSentence[i - 1] + m_sentencesPerLesson[i - 1]);
    // A course loaded from an old file carries the current magic in memory from here on.
    std::memcpy(&m_header[cf::kOffMagic], cf::kMagic, 4);
}

// Prefers the header and falls back to the path when number, level or language is zero. A found id
// is cached until SetPath or a clearing Reset; an empty result is not, so the next call searches
// again.
CString CBaseCours::GetCourseId() {
    if (!m_strCourseId.IsEmpty()) return m_strCourseId;
    const BYTE number = GetCourseNumber();
    const BYTE level = GetLevelDigit();
    const BYTE language = GetLanguage();
    if (number != 0 && level != 0 && language != 0) {
        // With language code "FRA", level 2 and number 15 this gives "FRA20015".
        m_strCourseId.Format("%3.3s%1.1d%04d", LanguageCodeFromIndex(language), level, number);
        return m_strCourseId;
    }
    // Accepts exactly three ASCII letters followed by five digits.
    const auto is_id = [](const CString& c) {
        if (c.GetLength() != 8) return false;
        for (int i = 0; i < 8; ++i) {
            const char ch = c[i];
            const bool letter = (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z');
            if (i < 3 ? !letter : !(ch >= '0' && ch <= '9')) return false;
        }
        return true;
    };
    // Climbs the path from its last component to the root. "C:\courses\FRA20015\cours.qv" first
    // loses the file name, then "FRA20015" matches.
    CString t = m_strPath;
    while (!t.IsEmpty()) {
        // What remains is too short to hold an id.
        if (t.GetLength() < 8) return CString();
        // Either separator counts: course roots on this system use '/'.
        const int b = std::max(t.ReverseFind('\\'), t.ReverseFind('/'));
        const int d = t.ReverseFind('.');
        CString candidate;
        // A dot after the last separator marks a file name or a dotted folder; that component is
        // skipped without being tested.
        if (d > b) {
            if (b < 1) return CString();
            t = t.Left(b);
            continue;
        }
        // No separator is left, so the whole rest is the last candidate, and emptying `t` ends the
        // loop.
        if (b < 0) {
            candidate = t;
            t.Empty();
        } else {
            if (t.GetLength() - b - 1 == 8) candidate = t.Mid(b + 1);
            t = t.Left(b);
        }
        if (is_id(candidate)) {
            m_strCourseId = candidate;
            return m_strCourseId;
        }
    }
    return CString();
}

DWORD LoadCourseFileWithRetry(CBaseCours& course, const CString& path, int retries) {
    // `retries` does not count the first try: 100 allows 101 loads with 100 pauses, about 10
    // seconds of waiting. Any failure is retried, a wrong checksum included, since a half-written
    // file can look like that.
    for (int i = 0; i <= retries; ++i) {
        if (i > 0) Sleep(100);
        course.SetPath(path);
        if (const DWORD size = course.Load()) return size;
    }
    return 0;
}

DWORD ReadCourseHeaderWithRetry(CBaseCours& course, const CString& path, int attempts) {
    // `attempts` counts every try, unlike `retries` above: 5 means five reads and four pauses, and
    // 0 returns at once with the object untouched.
    for (int i = 0; i < attempts; ++i) {
        if (i > 0) Sleep(100);
        if (course.ReadHeader(path)) return 1;
    }
    return 0;
}
