/*
 * Turns a CourseSource into the bytes of a course file and, in the overload with a path, puts them
 * on disk. The source is checked first, because the casts and shifts that follow rely on its
 * limits. The lessons and sentences are then walked once per block, filling the packed part and
 * the string part side by side so that lengths and texts stay in the same order. The header is
 * filled when both sizes are known, and the checksum is stored last because it covers all the
 * other bytes.
 */
#include "core/course/course_file_writer.h"

#include <cstring>

#include "core/course/course_file_constants.h"
#include "core/course/course_words.h"
#include "platform/base/byte_order.h"
#include "platform/base/exceptions.h"
#include "platform/fs/native_file.h"
#include "platform/storage/safe_save.h"

namespace kestrova {
namespace {

namespace cf = course_file;

void require(bool condition, const char* what) {
    if (!condition) throw CourseSourceError(what);
}

void put_u16(std::vector<BYTE>& out, size_t at, WORD v) { store_le16(&out[at], v); }
void put_u32(std::vector<BYTE>& out, size_t at, DWORD v) { store_le32(&out[at], v); }

// The packed part, block by block; every block starts on a fresh byte.
class PackedWriter {
public:
    void byte(BYTE b) { bytes_.push_back(b); }
    // High byte first, as the reader takes it.
    void be16(WORD v) {
        // Opposite to the header fields, which put_u16 and put_u32 store low byte first: 300
        // (0x012C) goes out here as 01 2C.
        bytes_.push_back(static_cast<BYTE>(v >> 8));
        bytes_.push_back(static_cast<BYTE>(v & 0xFF));
    }
    // Two values to a byte, the first in the low half.
    void nibbles(const std::vector<BYTE>& values) {
        // Values 3, 5, 2 become the bytes 0x53 and 0x02: an odd count leaves the last high half 0,
        // and an empty list writes nothing.
        for (size_t i = 0; i < values.size(); i += 2) {
            // The mask keeps a value above 15 from spilling into its neighbour's half.
            BYTE b = values[i] & 0x0F;
            if (i + 1 < values.size()) b |= static_cast<BYTE>((values[i + 1] & 0x0F) << 4);
            bytes_.push_back(b);
        }
    }
    // Eight values to a byte, least significant bit first.
    void bits(const std::vector<bool>& values) {
        // Ten flags with only the first and last set give 01 02; the unused high bits of the last
        // byte stay 0.
        for (size_t i = 0; i < values.size(); i += 8) {
            BYTE b = 0;
            for (size_t j = 0; j < 8 && i + j < values.size(); ++j)
                if (values[i + j]) b |= static_cast<BYTE>(1u << j);
            bytes_.push_back(b);
        }
    }
    const std::vector<BYTE>& bytes() const { return bytes_; }

private:
    std::vector<BYTE> bytes_;
};

// The limits are mostly the widths of the fields that hold the values. The header words are built
// by plain shifts without masks, so a value let through here would overwrite the bits of the next
// field.
void check_source(const CourseSource& s) {
    require(s.lessons.size() <= static_cast<size_t>(cf::kMaxLessons), "more than 63 lessons");
    require(s.title1.size() <= static_cast<size_t>(cf::kMaxTitle1Length), "title 1 longer than 31 bytes");
    require(s.title2.size() <= static_cast<size_t>(cf::kMaxTitle2Length), "title 2 longer than 127 bytes");
    require(s.level <= 9, "level digit above 9");
    // Seven bits, 23 to 29 of the media description; ProbeMedia uses bits 30 and 31 of the same
    // word.
    require(s.course_number <= 127, "course number above 127");
    require(s.phrase_naming <= 3 && s.sound_extension <= 3, "naming or extension above 3");
    require(s.recognition_kind <= 7, "recognition kind above 7");
    size_t sentences = 0;
    size_t comments = 0;
    for (const CourseLesson& l : s.lessons) {
        require(l.title.size() <= static_cast<size_t>(cf::kMaxLessonTitleLength), "lesson title too long");
        // 15 is also the most a nibble holds, and the sentence counts are written as nibbles.
        require(l.sentences.size() <= static_cast<size_t>(cf::kMaxSentencesPerLesson),
                "more than 15 sentences in a lesson");
        for (const CourseSentence& t : l.sentences) {
            require(t.text.size() <= static_cast<size_t>(cf::kMaxTextLength), "sentence longer than 255 bytes");
            if (t.comment) {
                require(t.comment->size() <= static_cast<size_t>(cf::kMaxTextLength), "comment longer than 255 bytes");
                ++comments;
            }
            // The timings are written without a count, so the number of words in the text is the
            // only measure of how many belong to a sentence. One entry too many or too few would
            // shift the timings of all later sentences.
            if (s.word_timing)
                require(t.words.size() == split_course_words(t.text).size(),
                        "word timings do not match the sentence's words");
        }
        sentences += l.sentences.size();
    }
    // Nine bits, 6 to 14, just below the reserved bit 15.
    require(sentences <= static_cast<size_t>(cf::kMaxSentences), "more than 511 sentences");
    require(comments <= static_cast<size_t>(cf::kMaxOptionalStrings), "more than 255 comments");
}

}  // namespace

// Copies out each span that split_words finds, in order. check_source needs only the number of
// words.
std::vector<std::string> split_course_words(const std::string& text) {
    std::vector<std::string> words;
    for (const WordSpan& w : split_words(text)) words.push_back(text.substr(w.offset, w.length));
    return words;
}

// The order of the blocks below is the file format itself: no block carries a tag or an offset, so
// moving one changes the meaning of those after it.
std::vector<BYTE> write_course_file(const CourseSource& s) {
    check_source(s);

    // Pointers into s, which outlives them. Sentences run on through the lessons, so the second
    // lesson's first sentence follows the first lesson's last.
    std::vector<const CourseSentence*> sentences;
    for (const CourseLesson& l : s.lessons)
        for (const CourseSentence& t : l.sentences) sentences.push_back(&t);
    // A comment that is present but empty still counts: it gets a length byte of 0 and a set bit
    // in the presence block.
    std::vector<const CourseSentence*> commented;
    for (const CourseSentence* t : sentences)
        if (t->comment) commented.push_back(t);

    PackedWriter p;
    // Texts are joined without separators and told apart only by the lengths in the packed part.
    // Titles "Hi" and "Bye" give the lengths 2 and 3 here and "HiBye" there, so each length and
    // its text must be added in the same step.
    std::string strings;
    auto per_lesson = [&](auto field) {
        std::vector<BYTE> v;
        for (const CourseLesson& l : s.lessons) v.push_back(field(l));
        return v;
    };
    // Takes a pointer to member, so that one helper can gather any of the lesson flags into a
    // column.
    auto lesson_bits = [&](bool CourseLesson::*flag) {
        std::vector<bool> v;
        for (const CourseLesson& l : s.lessons) v.push_back(l.*flag);
        return v;
    };

    p.nibbles(per_lesson([](const CourseLesson& l) { return static_cast<BYTE>(l.sentences.size()); }));
    for (const CourseLesson& l : s.lessons) {
        p.be16(static_cast<WORD>(l.title.size()));
        strings += l.title;
    }
    for (const CourseSentence* t : sentences) {
        p.byte(static_cast<BYTE>(t->text.size()));
        strings += t->text;
    }
    // All comments come after all sentences, in the lengths and in the strings alike.
    for (const CourseSentence* t : commented) {
        p.byte(static_cast<BYTE>(t->comment->size()));
        strings += *t->comment;
    }
    for (const CourseSentence* t : sentences) p.byte(t->end);
    p.nibbles(per_lesson([](const CourseLesson& l) { return l.attribute_a; }));
    {
        // Two separate calls, so that the comment attributes start on a fresh byte: three
        // sentences and one comment take 2 + 1 bytes, not 2.
        std::vector<BYTE> b, c;
        for (const CourseSentence* t : sentences) b.push_back(t->attribute);
        for (const CourseSentence* t : commented) c.push_back(t->comment_attribute);
        p.nibbles(b);
        p.nibbles(c);
    }
    {
        // Tells which sentences the comment lengths and attributes belong to; the number of set
        // bits equals the comment count in the header.
        std::vector<bool> present;
        for (const CourseSentence* t : sentences) present.push_back(t->comment.has_value());
        p.bits(present);
    }
    p.nibbles(per_lesson([](const CourseLesson& l) { return l.attribute_d; }));
    for (const CourseSentence* t : sentences) p.be16(t->length_value);
    // Each flag is a block of its own, padded to whole bytes: nine lessons take 2 bytes per flag,
    // 10 for the five.
    p.bits(lesson_bits(&CourseLesson::video));
    p.bits(lesson_bits(&CourseLesson::flag_g));
    p.bits(lesson_bits(&CourseLesson::picture_320));
    p.bits(lesson_bits(&CourseLesson::picture));
    p.bits(lesson_bits(&CourseLesson::picture_512));
    if (s.word_timing)
        for (const CourseSentence* t : sentences)
            for (const CourseWordTiming& w : t->words) {
                // Three bytes per word. The block is there only when bit 5 of the media flags is
                // set, further down.
                p.be16(w.start);
                p.byte(w.duration);
            }

    const std::vector<BYTE>& packed = p.bytes();
    // Can only be checked once the part is built, since its size depends on the number of words as
    // well.
    require(packed.size() <= cf::kMaxPackedLength, "packed part longer than 32767 bytes");
    const size_t total = cf::kHeaderSize + packed.size() + strings.size() + cf::kTrailerSize;

    std::vector<BYTE> out;
    out.reserve(total);
    // Header bytes not set below stay 0, and so does the checksum field until the sum is known.
    out.resize(cf::kHeaderSize, 0);
    std::memcpy(&out[cf::kOffMagic], cf::kMagic, 4);
    put_u16(out, cf::kOffHeaderSize, cf::kHeaderSize);
    put_u16(out, cf::kOffVersion, cf::kCurrentVersion);
    out[cf::kOffLanguage] = s.language;
    out[cf::kOffCharset] = s.charset;
    // Titles of 5 and 10 bytes, level 2 and 3 comments give 5 + (10 << 5) + (2 << 12) + (3 << 24)
    // = 0x03002145.
    put_u32(out, cf::kOffTitles,
            static_cast<DWORD>(s.title1.size()) | static_cast<DWORD>(s.title2.size()) << 5 |
                static_cast<DWORD>(s.level) << 12 | static_cast<DWORD>(commented.size()) << 24);
    // 2 lessons, 10 sentences and 40 packed bytes give 2 + 640 + 0x8000 + (40 << 16) = 0x00288282.
    put_u32(out, cf::kOffCounts,
            static_cast<DWORD>(s.lessons.size()) | static_cast<DWORD>(sentences.size()) << 6 |
                cf::kCountsReservedBit | static_cast<DWORD>(packed.size()) << 16);
    put_u32(out, cf::kOffCreated, s.created);
    put_u32(out, cf::kOffModified, s.modified);
    put_u32(out, cf::kOffStringLength, static_cast<DWORD>(strings.size()));
    put_u32(out, cf::kOffFileSize, static_cast<DWORD>(total));
    // With naming 1, extension 2 and no course number the word is 0x005DF400.
    put_u32(out, cf::kOffMediaDescription,
            cf::kMediaReservedLow | static_cast<DWORD>(s.phrase_naming) << 16 | cf::kMediaReservedHigh |
                static_cast<DWORD>(s.sound_extension) << 21 | static_cast<DWORD>(s.course_number) << 23);
    // Bits 0 and 1, which ProbeMedia sets in a loaded course, are left 0.
    put_u32(out, cf::kOffMediaFlags,
            static_cast<DWORD>(s.recognition_kind) << 2 | (s.word_timing ? 1u << 5 : 0u));
    // The second title follows the first without a terminator. At their longest they end at 69 +
    // 31 + 127 = 227, inside the 256-byte header.
    std::memcpy(&out[cf::kOffTitleText], s.title1.data(), s.title1.size());
    std::memcpy(&out[cf::kOffTitleText + s.title1.size()], s.title2.data(), s.title2.size());

    out.insert(out.end(), packed.begin(), packed.end());
    out.insert(out.end(), strings.begin(), strings.end());
    out.insert(out.end(), cf::kTrailer, cf::kTrailer + 4);

    cf::Checksum sum;
    sum.start();
    sum.feed(out.data(), out.size());  // the checksum field is still 0
    // Must stay the last change to the bytes. Zero bytes leave the sum's value alone but still
    // advance its count, so a check has to count the four bytes of this field as zeros too.
    put_u32(out, cf::kOffChecksum, sum.value());
    return out;
}

// The bytes are complete before the path is touched, so a bad source leaves a file already there
// as it was.
void write_course_file(const CourseSource& source, const CString& path) {
    const std::vector<BYTE> bytes = write_course_file(source);
    const std::string native = fs::native_path(path, true);
    if (native.empty()) CFileException::ThrowOsError(ERROR_PATH_NOT_FOUND, path);
    const HRESULT hr = storage::save_file_atomically(native, bytes);
    if (hr < 0) {
        // Facility 3 is the storage facility, whose low 16 bits are taken as the system's error
        // number: 0x80030005 gives 5, access denied. Other facilities number their codes
        // differently and are passed on as -1.
        const LONG os = (static_cast<DWORD>(hr) >> 16 & 0x7FF) == 3 ? (hr & 0xFFFF) : -1;
        CFileException::ThrowOsError(os, path);
    }
}

}  // namespace kestrova
