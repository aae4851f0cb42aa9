#pragma once
// What the two course-file targets share: every query of the model over
// whatever loaded, and each input tried as it is and with its size and
// checksum made right, so that the decoder behind them meets the damage too.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/course/course_file.h"
#include "platform/base/byte_order.h"

namespace kestrova::fuzz {

inline volatile size_t g_sink;

// with_paths also asks for the media paths, which look for files.
inline void walk_course(CBaseCours& c, bool with_paths) {
    size_t sink = 0;
    const WORD lessons = c.GetLessonCount();
    sink += c.GetMaxAnswerCount() + c.GetCourseId().GetLength();
    for (WORD l = 0; l <= lessons + 1; ++l) {
        for (WORD a = 0; a <= 16; ++a) {
            sink += c.GetPartCount(l, a) + c.GetNextLesson(l, a) + c.GetAnswerComment(l, a).GetLength();
            for (WORD p = 0; p <= 16; ++p) sink += c.GetPartId(l, a, p) + c.GetPartText(l, a, p).GetLength();
        }
        sink += c.GetLessonTitle(l).GetLength();
        if (with_paths) sink += c.GetPicturePath(l, 0).GetLength() + c.GetVideoPath(l).GetLength();
    }
    for (WORD s = 0; s <= c.GetTotalSentenceCount() + 1; ++s) {
        WORD l, a, p;
        sink += c.LocateSentence(s, &l, &a, &p);
        if (with_paths) sink += c.GetSentenceSoundPath(s).GetLength();
        CStringArray words;
        CWordArray offsets;
        const int n = c.SplitWords(s, &words, &offsets);
        for (int w = -1; w <= n; ++w) sink += c.GetWordDuration(1000, s, w) + c.GetWordStart(1024, s, w);
        CString word;
        for (int t = 0; t <= 1000; t += 50) sink += c.WordAtTime(s, t, 1000, &word, nullptr, nullptr, nullptr);
    }
    g_sink = sink;
}

template <class Load>
void try_course_input(const uint8_t* data, size_t size, Load load) {
    std::vector<uint8_t> bytes(data, data + size);
    load(bytes);
    if (bytes.size() >= 260) {
        store_le32(&bytes[36], static_cast<uint32_t>(bytes.size()));
        store_le32(&bytes[40], 0);
        course_file::Checksum sum;
        sum.start();
        sum.feed(bytes.data(), bytes.size());
        store_le32(&bytes[40], sum.value());
        load(bytes);
    }
}

}  // namespace kestrova::fuzz
