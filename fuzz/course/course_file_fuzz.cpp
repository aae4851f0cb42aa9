// Arbitrary bytes as a course file, decoded in memory: the full load and the
// header-only read, then every query of the model over whatever loaded, for
// every lesson and sentence. The media paths, which look for files, are left
// to course_path_fuzz.cpp.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/course/course_file.h"
#include "platform/base/byte_order.h"

namespace {

volatile size_t g_sink;

void walk(CBaseCours& c) {
    size_t sink = 0;
    const WORD lessons = c.GetLessonCount();
    sink += c.GetMaxAnswerCount() + c.GetCourseId().GetLength();
    for (WORD l = 0; l <= lessons + 1; ++l) {
        for (WORD a = 0; a <= 16; ++a) {
            sink += c.GetPartCount(l, a) + c.GetNextLesson(l, a) + c.GetAnswerComment(l, a).GetLength();
            for (WORD p = 0; p <= 16; ++p) sink += c.GetPartId(l, a, p) + c.GetPartText(l, a, p).GetLength();
        }
        sink += c.GetLessonTitle(l).GetLength();
    }
    for (WORD s = 0; s <= c.GetTotalSentenceCount() + 1; ++s) {
        WORD l, a, p;
        sink += c.LocateSentence(s, &l, &a, &p);
        CStringArray words;
        CWordArray offsets;
        const int n = c.SplitWords(s, &words, &offsets);
        for (int w = -1; w <= n; ++w) sink += c.GetWordDuration(1000, s, w) + c.GetWordStart(1024, s, w);
        CString word;
        for (int t = 0; t <= 1000; t += 50) sink += c.WordAtTime(s, t, 1000, &word, nullptr, nullptr, nullptr);
    }
    g_sink = sink;
}

void load(const std::vector<uint8_t>& bytes) {
    CBaseCours course(9);
    course.SetPath("ANG10001/cours.qv");
    if (course.LoadBytes(bytes) != 0) walk(course);
    if (course.ReadHeaderBytes(bytes.data(), bytes.size()) != 0) walk(course);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    load(bytes);
    // Again with the file size and checksum made right, so that the
    // decoder behind them meets the damage too.
    if (bytes.size() >= 260) {
        const uint32_t n = static_cast<uint32_t>(bytes.size());
        kestrova::store_le32(&bytes[36], n);
        kestrova::store_le32(&bytes[40], 0);
        kestrova::course_file::Checksum sum;
        sum.start();
        sum.feed(bytes.data(), bytes.size());
        kestrova::store_le32(&bytes[40], sum.value());
        load(bytes);
    }
    return 0;
}
