// Course data at the sizes the program meets: loading a course file and
// answering every model query for every lesson, and scanning a course root
// of 50 courses into the installed-course list.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "core/course/course_file.h"
#include "core/course/course_file_writer.h"
#include "core/course/course_list.h"

namespace {

namespace fs = std::filesystem;

// The process id at the end of the name keeps two runs going at once out of each other's folders.
// The folder is made here, and each benchmark removes it when done.
fs::path bench_folder(const std::string& name) {
    const fs::path p = fs::path(KESTROVA_BINARY_DIR) / "bench-tmp" / (name + std::to_string(getpid()));
    fs::create_directories(p);
    return p;
}

// Missing parent folders are made first, since an ofstream creates a file but not the folders
// above it. Truncation replaces whatever a file of that name held before.
void write_file(const fs::path& path, const std::vector<BYTE>& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A full-sized course: 40 lessons of 12 sentences in 4 answers of 3 parts,
// each sentence seven words long with timing.
kestrova::CourseSource big_course() {
    kestrova::CourseSource s;
    s.language = 14;
    s.level = 1;
    s.course_number = 1;
    s.title1 = "English";
    s.title2 = "Everyday conversations";
    for (int l = 1; l <= 40; ++l) {
        kestrova::CourseLesson lesson;
        lesson.title = "Lesson title " + std::to_string(l);
        lesson.picture = true;
        for (int i = 0; i < 12; ++i) {
            kestrova::CourseSentence t;
            t.text = "I would like a cup of tea " + std::to_string(i);
            // A non-zero end closes an answer. It falls on i = 2, 5, 8 and 11, so twelve sentences
            // make four answers of three parts. Its value is the number of the following lesson
            // and wraps at the end: lesson 1 gives 2, lesson 40 gives 1.
            t.end = i % 3 == 2 ? static_cast<BYTE>(l % 40 + 1) : 0;
            t.length_value = 1000;
            // Eight entries match the eight space-separated pieces of the text, its closing number
            // included. The largest start, 7 * 8000 = 56000, still fits a WORD.
            for (int w = 0; w < 8; ++w) t.words.push_back({static_cast<WORD>(w * 8000), 40});
            lesson.sentences.push_back(t);
        }
        s.lessons.push_back(lesson);
    }
    return s;
}

// Each query's result is added to one sum, handed to DoNotOptimize at the end, so the compiler
// cannot drop a call as unused. Lessons, answers, parts and sentences are all counted from 1.
void answer_everything(CBaseCours& c) {
    size_t sink = 0;
    CString word;
    for (WORD l = 1; l <= c.GetLessonCount(); ++l) {
        sink += c.GetSentenceCount(l) + c.GetAnswerCount(l) + c.GetLessonTitle(l).GetLength();
        sink += c.GetVideoPath(l).GetLength() + c.GetQuestionSoundPath(l).GetLength() +
                c.GetPicturePath(l, 0).GetLength();
        // The loop bound is itself a query, asked again before each pass, so the counts weigh in
        // the measured time as well.
        for (WORD a = 1; a <= c.GetAnswerCount(l); ++a) {
            sink += c.GetPartCount(l, a) + c.GetNextLesson(l, a) + c.GetAnswerComment(l, a).GetLength() +
                    c.GetAnswerSoundPath(l, a).GetLength();
            for (WORD p = 1; p <= c.GetPartCount(l, a); ++p) {
                sink += c.GetPartId(l, a, p) + c.GetPartText(l, a, p).GetLength() +
                        c.GetLocutionPath(l, a, p).GetLength() + c.GetVocabularyPath(l, a, p, 3).GetLength();
            }
        }
        for (WORD n = 1; n <= c.GetSentenceCount(l); ++n) {
            // The position within the lesson is turned into a sentence id first, because the
            // sentence and word queries below take the id alone.
            const WORD s = c.GetSentenceId(l, n);
            WORD ll, aa, pp;
            sink += c.LocateSentence(s, &ll, &aa, &pp) + c.GetSentenceSoundPath(s).GetLength() +
                    c.GetVocabularyName(s, 3).GetLength() + c.GetLessonSentenceText(l, n).GetLength();
            CStringArray words;
            // The number of words returned here bounds the word queries of the next line, whose
            // index starts at 0, unlike the others.
            const int count = c.SplitWords(s, &words, nullptr);
            for (int w = 0; w < count; ++w) sink += c.GetWordDuration(1000, s, w) + c.GetWordStart(1024, s, w);
            sink += c.WordAtTime(s, 500, 1000, &word, nullptr, nullptr, nullptr);
        }
    }
    sink += c.GetMaxAnswerCount() + c.GetExerciseIniPath().GetLength() + c.GetHelpFilePath().GetLength() +
            c.GetRecoResourcePath(0).GetLength();
    benchmark::DoNotOptimize(sink);
}

// The course file is written once, outside the timing. Each pass builds a new CBaseCours, so it
// always loads into an empty object and never answers from an earlier pass.
void BM_LoadAndAnswerEveryQuery(benchmark::State& state) {
    const fs::path folder = bench_folder("course");
    const fs::path file = folder / "ANG10001" / "cours.qv";
    write_file(file, kestrova::write_course_file(big_course()));
    write_file(folder / "ANG10001" / "LOCU" / "0011.WAV", {0});
    for (auto _ : state) {
        CBaseCours course(9);
        course.SetPath(file.string().c_str());
        if (course.Load() == 0) state.SkipWithError("course file not loaded");
        answer_everything(course);
    }
    // The file size must be read before the folder is removed below.
    state.SetLabel(std::to_string(fs::file_size(file)) + " bytes, 40 lessons, 480 sentences");
    fs::remove_all(folder);
}
BENCHMARK(BM_LoadAndAnswerEveryQuery)->Unit(benchmark::kMillisecond);

// Argument 0 removes Serie.SER before each scan, so each pass begins without the list. Argument 1
// leaves in place whatever the pass before it saved.
void BM_ScanCourseRootOf50(benchmark::State& state) {
    const fs::path root = bench_folder("root");
    kestrova::CourseSource s;
    s.title1 = "Course";
    const std::vector<BYTE> bytes = kestrova::write_course_file(s);
    for (int i = 1; i <= 50; ++i) {
        char name[16];
        // The names run from ANG10001 to ANG10050: eight characters and the closing null, well
        // within the buffer.
        std::snprintf(name, sizeof name, "ANG1%04d", i);
        write_file(root / name / "cours.qv", bytes);
    }
    const CString list_path = (root / "Serie.SER").string().c_str();
    CStringArray roots;
    roots.Add((root.string() + "/").c_str());
    const bool with_list = state.range(0) != 0;
    for (auto _ : state) {
        // The removal happens inside the timed loop, so its cost is part of the figure for
        // argument 0.
        if (!with_list) fs::remove(root / "Serie.SER");
        CCoursLst list;
        if (!list.LoadCourseList(list_path, &roots)) state.SkipWithError("no course listed");
        list.SaveAndClear();
    }
    state.SetLabel(with_list ? "Serie.SER known: no header read" : "first start: 50 headers read");
    fs::remove_all(root);
}
BENCHMARK(BM_ScanCourseRootOf50)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
