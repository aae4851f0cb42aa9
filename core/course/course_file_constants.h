#pragma once
// The fixed values of the course file ("cours.qv" and the language course
// files): magic texts, header layout and the checksum's constants. The
// reader and every writer of course files take them from here, so a file
// one writes is a file the other accepts.
#include <cstddef>

#include "platform/base/win_types.h"

namespace kestrova::course_file {

constexpr WORD kHeaderSize = 256;
constexpr WORD kCurrentVersion = 9;
// Versions below this one have the old header (u32 magics, times at 22/26,
// packed length at 30).
constexpr WORD kFirstNewHeaderVersion = 6;

constexpr char kMagic[4] = {'B', 'D', 'V', 'Q'};
constexpr char kTrailer[4] = {'Q', 'V', 'D', 'B'};
constexpr DWORD kOldMagic = 0x00045C42;
constexpr DWORD kOldTrailer = 0x000464C1;
constexpr size_t kTrailerSize = 4;

// Header offsets.
constexpr size_t kOffMagic = 0;
constexpr size_t kOffHeaderSize = 8;
constexpr size_t kOffVersion = 10;
constexpr size_t kOffLanguage = 12;
constexpr size_t kOffCharset = 14;
constexpr size_t kOffTitles = 16;   // title lengths, level digit, optional-string count
constexpr size_t kOffCounts = 20;   // lessons, sentences, reserved bit, packed length
constexpr size_t kOffCreated = 24;
constexpr size_t kOffModified = 28;
constexpr size_t kOffStringLength = 32;
constexpr size_t kOffFileSize = 36;
constexpr size_t kOffChecksum = 40;
constexpr size_t kOffMediaDescription = 60;
constexpr size_t kOffMediaFlags = 64;
constexpr size_t kOffTitleText = 69;
// The old header's places.
constexpr size_t kOffOldCreated = 22;
constexpr size_t kOffOldModified = 26;
constexpr size_t kOffOldPackedLength = 30;

// Reserved values a new header holds.
constexpr DWORD kCountsReservedBit = 1u << 15;
constexpr DWORD kMediaReservedLow = 0x1E8u << 7;   // bits 7-15
constexpr DWORD kMediaReservedHigh = 7u << 18;     // bits 18-20

// The format's limits.
constexpr int kMaxLessons = 63;
constexpr int kMaxSentences = 511;
constexpr int kMaxSentencesPerLesson = 15;
constexpr int kMaxOptionalStrings = 255;
constexpr int kMaxTextLength = 255;
constexpr int kMaxLessonTitleLength = 32767;
constexpr int kMaxTitle1Length = 31;
constexpr int kMaxTitle2Length = 127;
constexpr DWORD kMaxPackedLength = 32767;
// The largest string part the counts allow: every sentence, optional
// string and lesson title at its longest.
constexpr DWORD kMaxStringLength = (kMaxSentences + kMaxOptionalStrings) * kMaxTextLength +
                                   kMaxLessons * kMaxLessonTitleLength;
constexpr DWORD kMaxFileSize = kHeaderSize + 0xFFFFu + kMaxStringLength + kTrailerSize;

// The checksum: a running 32-bit value V and a count n of the bytes fed.
// Each byte b goes in twice, V ^= b << (n % kChecksumShiftWrap) and
// V ^= b << (n % kChecksumModulus + kChecksumOffset); both shifts stay below
// 25, so a shifted byte never loses bits.
constexpr DWORD kChecksumSeed = 0x2C5A9E13u;
constexpr unsigned kChecksumShiftWrap = 24;
constexpr unsigned kChecksumModulus = 13;
constexpr unsigned kChecksumOffset = 11;
static_assert(kChecksumShiftWrap - 1 + 8 <= 32 && kChecksumShiftWrap <= 25);
static_assert(kChecksumModulus - 1 + kChecksumOffset < 25);

// The running checksum, fed in file order.
class Checksum {
public:
    void start() {
        value_ = kChecksumSeed;
        count_ = 0;
    }
    void feed(const BYTE* bytes, size_t length) {
        for (size_t i = 0; i < length; ++i) {
            const DWORD b = bytes[i];
            value_ ^= b << (count_ % kChecksumShiftWrap);
            value_ ^= b << (count_ % kChecksumModulus + kChecksumOffset);
            ++count_;
        }
    }
    DWORD value() const { return value_; }
    DWORD count() const { return count_; }

private:
    DWORD value_ = kChecksumSeed;
    DWORD count_ = 0;
};

}  // namespace kestrova::course_file
