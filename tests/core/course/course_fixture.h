#pragma once
// Course files for the tests: one written out byte by byte, its source for
// the writer, and helpers that damage or re-seal a file image.
#include <string>
#include <vector>

#include "core/course/course_file_constants.h"
#include "core/course/course_file_writer.h"
#include "platform/base/byte_order.h"
#include "platform/base/win_types.h"

namespace kestrova::test {

// "cours.qv" of ANG10012 (language row 14, level 1, course 12): titles "Hi"
// and "Go"; lesson 1 "L1" with one answer of two parts ("Hi there", "Bye",
// then lesson 2); lesson 2 "L2" with one answer "Yes" (then lesson 1)
// carrying the comment "c"; word timing, recognition kind 3.
inline std::vector<BYTE> hand_written_course() {
    std::vector<BYTE> f(256, 0);
    const BYTE head[] = {
        'B', 'D', 'V', 'Q',      // magic
        0, 0, 0, 0,              // not interpreted
        0x00, 0x01,              // header size 256
        0x09, 0x00,              // format version 9
        14, 0, 0, 0,             // language row 14 (ANG), charset 0
        0x42, 0x10, 0x00, 0x01,  // title lengths 2 and 2, level 1, one optional string
        0xC2, 0x80, 0x29, 0x00,  // 2 lessons, 3 sentences, reserved bit, packed length 41
        0x80, 0x43, 0x6D, 0x38,  // created 946684800 (2000-01-01)
        0x81, 0x43, 0x6D, 0x38,  // modified one second later
        0x13, 0x00, 0x00, 0x00,  // string part 19 bytes
        0x40, 0x01, 0x00, 0x00,  // file size 320
        // Checksum worked out by hand: seed 0x2C5A9E13, every byte b at
        // position n xored in as b << (n % 24) and b << (n % 13 + 11), with
        // these four bytes taken as 0.
        0x32, 0x56, 0x48, 0x11,
    };
    std::copy(std::begin(head), std::end(head), f.begin());
    // Media description: 0x1E8 in bits 7-15, naming 1, 7 in bits 18-20,
    // extension 2 (WAV), course number 12.
    const BYTE media[] = {0x00, 0xF4, 0x5D, 0x06, 0x2C, 0x00, 0x00, 0x00};  // flags: kind 3, word timing
    std::copy(std::begin(media), std::end(media), f.begin() + 60);
    const BYTE titles[] = {'H', 'i', 'G', 'o'};
    std::copy(std::begin(titles), std::end(titles), f.begin() + 69);
    const BYTE packed[] = {
        0x12,                    // sentences per lesson 2, 1
        0x00, 0x02, 0x00, 0x02,  // lesson title lengths (big-endian)
        8, 3, 3,                 // sentence lengths
        1,                       // optional-string length
        0, 2, 1,                 // end bytes
        0x43,                    // attribute A: 3, 4
        0x21, 0x05,              // attribute B: 1, 2, 5 (the last in a byte of its own)
        0x06,                    // attribute C: 6
        0x04,                    // sentence 3 has the optional string
        0x87,                    // attribute D: 7, 8
        0x03, 0xE8, 0x01, 0xF4, 0x05, 0xDC,  // length values 1000, 500, 1500
        0x02, 0x01, 0x00, 0x01, 0x02,        // video, G, pictures 1, 2, 3 (bits per lesson)
        0x00, 0x00, 37, 0x80, 0x00, 20,      // "Hi", "there": start, duration
        0x10, 0x00, 100,                     // "Bye"
        0x00, 0x00, 200,                     // "Yes"
    };
    f.insert(f.end(), std::begin(packed), std::end(packed));
    const std::string strings = "L1L2Hi thereByeYesc";
    f.insert(f.end(), strings.begin(), strings.end());
    f.insert(f.end(), {'Q', 'V', 'D', 'B'});
    return f;
}

inline CourseSource hand_written_source() {
    CourseSource s;
    s.language = 14;
    s.level = 1;
    s.course_number = 12;
    s.title1 = "Hi";
    s.title2 = "Go";
    s.created = 946684800;
    s.modified = 946684801;
    s.phrase_naming = 1;
    s.sound_extension = 2;
    s.recognition_kind = 3;
    s.word_timing = true;
    CourseLesson one;
    one.title = "L1";
    one.attribute_a = 3;
    one.attribute_d = 7;
    one.flag_g = true;
    one.picture = true;
    one.sentences = {
        {"Hi there", 0, 1, 1000, std::nullopt, 0, {{0x0000, 37}, {0x8000, 20}}},
        {"Bye", 2, 2, 500, std::nullopt, 0, {{0x1000, 100}}},
    };
    CourseLesson two;
    two.title = "L2";
    two.attribute_a = 4;
    two.attribute_d = 8;
    two.video = true;
    two.picture_512 = true;
    two.sentences = {{"Yes", 1, 5, 1500, std::string("c"), 6, {{0x0000, 200}}}};
    s.lessons = {one, two};
    return s;
}

inline DWORD get_u32(const std::vector<BYTE>& f, size_t at) { return load_le32(f.data() + at); }
inline void put_u32(std::vector<BYTE>& f, size_t at, DWORD v) { store_le32(f.data() + at, v); }
inline void put_u16(std::vector<BYTE>& f, size_t at, WORD v) { store_le16(f.data() + at, v); }

// Sets the file-size field to the image's length and the checksum to what
// the bytes give, so that only the damage a test made is left to find.
inline void reseal(std::vector<BYTE>& f, bool fix_size = true) {
    if (fix_size) put_u32(f, 36, static_cast<DWORD>(f.size()));
    put_u32(f, 40, 0);
    course_file::Checksum sum;
    sum.start();
    sum.feed(f.data(), f.size());
    put_u32(f, 40, sum.value());
}

inline std::string as_string(const std::vector<BYTE>& f) { return std::string(f.begin(), f.end()); }

}  // namespace kestrova::test
