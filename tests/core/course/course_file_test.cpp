/*
 * Checks how a course file is read, refused, written and retried, and how the course's id, folder
 * and drive letter are found. Most tests start from one image laid out byte by byte in the fixture
 * header, change some bytes, write it to a temporary folder and load it through CBaseCours.
 * Changed images are usually re-sealed, which recomputes the size and checksum so that the
 * intended check is the one reached. The writer is held to the same image, so reader and writer
 * are tested against fixed bytes and not only against each other.
 */
#include "core/course/course_file.h"

#include <gtest/gtest.h>

#include "core/course/course_file_writer.h"
#include "platform/base/clock.h"
#include "platform/base/message_box.h"
#include "tests/core/course/course_fixture.h"
#include "tests/support/temp_folder.h"

using kestrova::test::as_string;
using kestrova::test::hand_written_course;
using kestrova::test::put_u16;
using kestrova::test::put_u32;
using kestrova::test::reseal;

namespace {

class CourseFileTest : public ::testing::Test {
protected:
    // The default name puts the file in a folder called like a course id, as the id can also be
    // taken from the path.
    CString Write(const std::vector<BYTE>& bytes, const std::string& name = "ANG10012/cours.qv") {
        return CString(folder.write(name, as_string(bytes)).string().c_str());
    }
    // Returns what Load returns: the file's size in bytes, or 0 when it is refused.
    DWORD LoadBytes(const std::vector<BYTE>& bytes) {
        course.SetPath(Write(bytes));
        return course.Load();
    }

    kestrova::test::TempFolder folder;
    // Built with 9, the version that raises no message box; see
    // OtherVersionIsReportedOncePerObject.
    CBaseCours course{9};
};

TEST_F(CourseFileTest, HandWrittenFileDecodesFieldByField) {
    // 256 bytes of header, 41 packed, 19 of strings and 4 of trailer make 320.
    ASSERT_EQ(LoadBytes(hand_written_course()), 320u);
    EXPECT_EQ(course.GetVersion(), 9);
    EXPECT_EQ(course.GetLanguage(), 14);
    EXPECT_EQ(course.GetCharset(), 0);
    EXPECT_EQ(course.GetLevelDigit(), 1);
    EXPECT_EQ(course.GetCourseNumber(), 12);
    EXPECT_EQ(course.GetTitle1(), "Hi");
    EXPECT_EQ(course.GetTitle2(), "Go");
    EXPECT_EQ(course.GetCreationTime(), 946684800u);
    EXPECT_EQ(course.GetModificationTime(), 946684801u);
    EXPECT_EQ(course.GetLessonCount(), 2);
    EXPECT_EQ(course.GetTotalSentenceCount(), 3);
    EXPECT_EQ(course.GetOptionalStringCount(), 1);
    EXPECT_EQ(course.GetPackedLength(), 41u);
    EXPECT_EQ(course.GetStringLength(), 19u);
    EXPECT_EQ(course.GetChecksum(), 0x11485632u);
    EXPECT_EQ(course.GetPhraseNaming(), 1);
    EXPECT_EQ(course.GetSoundExtension(), "WAV");
    EXPECT_EQ(course.GetRecoKind(), 3);
    EXPECT_TRUE(course.HasWordTiming());
    // The id is the language's three letters, the level digit and the course number padded to four
    // digits: ANG, 1, 0012.
    EXPECT_EQ(course.GetCourseId(), "ANG10012");

    EXPECT_EQ(course.GetLessonTitle(1), "L1");
    EXPECT_EQ(course.GetLessonTitle(2), "L2");
    EXPECT_EQ(course.GetSentenceCount(1), 2);
    EXPECT_EQ(course.GetSentenceCount(2), 1);
    EXPECT_EQ(course.GetSentenceText(1), "Hi there");
    EXPECT_EQ(course.GetSentenceText(2), "Bye");
    EXPECT_EQ(course.GetSentenceText(3), "Yes");
    // An end byte of 0 means the answer goes on in the next sentence; another value ends it and
    // names the lesson that follows. "Hi there" runs on into "Bye", which leads to lesson 2, and
    // "Yes" leads back to lesson 1.
    EXPECT_EQ(course.GetEndByte(1), 0);
    EXPECT_EQ(course.GetEndByte(2), 2);
    EXPECT_EQ(course.GetEndByte(3), 1);
    EXPECT_EQ(course.GetAnswerComment(1, 1), "");
    EXPECT_EQ(course.GetAnswerComment(2, 1), "c");
    EXPECT_EQ(course.GetSentenceLengthValue(1), 1000);
    EXPECT_EQ(course.GetSentenceLengthValue(2), 500);
    EXPECT_EQ(course.GetSentenceLengthValue(3), 1500);
    // One bit per lesson, lowest first: the video byte 0x02 sets lesson 2 only. The picture bytes
    // 0x00, 0x01 and 0x02 likewise give picture 2 to lesson 1 and picture 3 to lesson 2.
    EXPECT_FALSE(course.HasVideo(1));
    EXPECT_TRUE(course.HasVideo(2));
    EXPECT_TRUE(course.HasPicture(1, 2));
    EXPECT_FALSE(course.HasPicture(1, 3));
    EXPECT_TRUE(course.HasPicture(2, 3));
    // Word timing: "Hi" 37, "there" starts at half the sentence.
    EXPECT_EQ(course.GetWordDuration(1000, 1, 0), 37);
    // The stored start is a fraction of the length passed in: 0x8000 x 1024 / 65535 is a little
    // over 512 and is cut to 512.
    EXPECT_EQ(course.GetWordStart(1024, 1, 1), 512);
    EXPECT_EQ(course.GetWordDuration(1000, 2, 0), 100);
    EXPECT_EQ(course.GetWordStart(1024, 2, 0), 64);  // 0x1000 x 1024 / 65535
    EXPECT_EQ(course.GetWordDuration(1000, 3, 0), 200);
}

TEST_F(CourseFileTest, WriterWritesTheHandWrittenBytes) {
    // Whole images are compared, so a change to the layout, the bit packing or the checksum on the
    // writer's side shows here.
    EXPECT_EQ(kestrova::write_course_file(kestrova::test::hand_written_source()), hand_written_course());
    // And through a file, replacing one already there.
    const CString path = Write({1, 2, 3});
    kestrova::write_course_file(kestrova::test::hand_written_source(), path);
    EXPECT_EQ(folder.read("ANG10012/cours.qv"), as_string(hand_written_course()));
}

TEST(CourseChecksumTest, OneByteWorkedOutByHand) {
    kestrova::course_file::Checksum sum;
    sum.start();
    const BYTE b[] = {0xAB, 0x01};
    sum.feed(b, 1);
    // Position 0 gives the shifts 0 % 24 = 0 and 0 % 13 + 11 = 11.
    EXPECT_EQ(sum.value(), 0x2C5A9E13u ^ 0xABu ^ (0xABu << 11));
    // The position must carry on from the previous feed. If it started again at 0, the shifts
    // would be 0 and 11 once more.
    sum.feed(b + 1, 1);  // the second byte: shifts 1 and 12
    EXPECT_EQ(sum.value(), 0x2C5A9E13u ^ 0xABu ^ (0xABu << 11) ^ (1u << 1) ^ (1u << 12));
}

TEST_F(CourseFileTest, WriterRefusesWhatTheFormatCannotHold) {
    auto s = kestrova::test::hand_written_source();
    // "Hi there" has two words, so one timing entry is now too few for it.
    s.lessons[0].sentences[0].words.pop_back();
    EXPECT_THROW(kestrova::write_course_file(s), kestrova::CourseSourceError);
    s = kestrova::test::hand_written_source();
    // The header keeps each title length in five bits, which reach 31.
    s.title1 = std::string(32, 'x');
    EXPECT_THROW(kestrova::write_course_file(s), kestrova::CourseSourceError);
    s = kestrova::test::hand_written_source();
    // The number of sentences in a lesson is packed into four bits, which reach 15; 16 is the
    // first that does not fit.
    s.lessons[0].sentences.resize(16, s.lessons[0].sentences[1]);
    EXPECT_THROW(kestrova::write_course_file(s), kestrova::CourseSourceError);
}

// Each damage is made on the hand-written file; where the file would
// otherwise fail on its checksum first, it is re-sealed so that the check
// under test is the one that refuses it.
struct Damage {
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*apply)(std::vector<BYTE>&);
};

// Entries without reseal rely on the stale size or checksum, or are too short to have a header.
// Some values are chosen against the header's counts: 0x13 as the first packed byte claims 3 + 1
// sentences where the header says 3, and 0x05 marks sentences 1 and 3 as having an optional string
// where only one is stored.
const Damage kDamages[] = {
    {"bad magic", [](std::vector<BYTE>& f) { f[0] = 'X'; reseal(f); }},
    {"bad trailer", [](std::vector<BYTE>& f) { f.back() = 'X'; reseal(f); }},
    {"old magic on a new version", [](std::vector<BYTE>& f) { put_u32(f, 0, 0x00045C42); reseal(f); }},
    {"one byte longer than the header says", [](std::vector<BYTE>& f) { f.insert(f.end() - 4, 0); }},
    {"file size field altered", [](std::vector<BYTE>& f) { put_u32(f, 36, 321); reseal(f, false); }},
    {"checksum field altered", [](std::vector<BYTE>& f) { f[40] ^= 1; }},
    {"one text byte altered", [](std::vector<BYTE>& f) { f[256 + 41] = 'X'; }},
    {"string part length disagrees with the parts",
     [](std::vector<BYTE>& f) { put_u32(f, 32, 20); reseal(f); }},
    {"packed part one byte beyond what decoding uses",
     [](std::vector<BYTE>& f) {
         // The byte goes in right after the packed part, and the packed length in the upper half
         // of the word at 20 rises from 41 to 42 (0x2A). The strings therefore still start where
         // the header says, and only the unused byte is wrong.
         f.insert(f.begin() + 256 + 41, 0);
         put_u32(f, 20, 0x002A80C2);
         reseal(f);
     }},
    {"packed part shorter than its counts",
     [](std::vector<BYTE>& f) {
         // Drops the last packed byte, a word duration, and lowers the packed length to 40 (0x28)
         // to match.
         f.erase(f.begin() + 256 + 40);
         put_u32(f, 20, 0x002880C2);
         reseal(f);
     }},
    {"sentences per lesson do not add up to N", [](std::vector<BYTE>& f) { f[256] = 0x13; reseal(f); }},
    {"sentence text past the string part", [](std::vector<BYTE>& f) { f[256 + 5] = 200; reseal(f); }},
    {"negative lesson title length", [](std::vector<BYTE>& f) { f[256 + 1] = 0x80; reseal(f); }},
    {"more optional-string bits than strings", [](std::vector<BYTE>& f) { f[256 + 16] = 0x05; reseal(f); }},
    {"lesson count above the data", [](std::vector<BYTE>& f) { put_u32(f, 20, 0x002980FF); reseal(f); }},
    {"sentence count above the data", [](std::vector<BYTE>& f) { put_u32(f, 20, 0x0029FFC2); reseal(f); }},
    {"optional-string count above the data", [](std::vector<BYTE>& f) { f[19] = 0xFF; reseal(f); }},
    {"shorter than a header", [](std::vector<BYTE>& f) { f.resize(100); }},
};

TEST_F(CourseFileTest, DamagedFilesAreRefusedAndLeaveTheObjectEmpty) {
    for (const Damage& d : kDamages) {
        SCOPED_TRACE(d.name);
        // Each damage gets a fresh copy of the image, so they do not add up.
        std::vector<BYTE> f = hand_written_course();
        d.apply(f);
        EXPECT_EQ(LoadBytes(f), 0u);
        EXPECT_EQ(course.GetLessonCount(), 0);
        EXPECT_EQ(course.GetSentenceText(1), "");
        EXPECT_EQ(course.GetTitle1(), "");
        // A refused load clears the contents but keeps the path. The folder ends in a backslash
        // although the path was written with a slash.
        EXPECT_EQ(course.GetFolder(), CString((folder.str() + "ANG10012\\").c_str()));
    }
}

TEST_F(CourseFileTest, MissingFileIsRefused) {
    course.SetPath(CString((folder.str() + "none/cours.qv").c_str()));
    EXPECT_EQ(course.Load(), 0u);
}

// The hand-written file in the old header: u32 magics, the counts alone at
// 20, times at 22 and 26, the packed length at 30.
std::vector<BYTE> as_version(std::vector<BYTE> f, WORD version) {
    // All three are read before anything is written, because the old layout overlaps the new one:
    // the creation time moves to 22-25 and would overwrite part of the value still at 24.
    const DWORD counts = kestrova::test::get_u32(f, 20);
    const DWORD created = kestrova::test::get_u32(f, 24);
    const DWORD modified = kestrova::test::get_u32(f, 28);
    put_u16(f, 10, version);
    put_u32(f, 0, 0x00045C42);
    put_u32(f, f.size() - 4, 0x000464C1);
    // The low half of the word holds the lesson and sentence counts, the high half the packed
    // length. The old header stores them apart, at 20 and 30.
    put_u16(f, 20, static_cast<WORD>(counts));
    put_u32(f, 22, created);
    put_u32(f, 26, modified);
    put_u16(f, 30, static_cast<WORD>(counts >> 16));
    // Must come last, as the checksum covers the fields moved above. The size is taken from the
    // image, so callers may have inserted or removed bytes first.
    reseal(f);
    return f;
}

TEST_F(CourseFileTest, VersionFiveFileLoadsWithItsFieldsMoved) {
    ASSERT_EQ(LoadBytes(as_version(hand_written_course(), 5)), 320u);
    EXPECT_EQ(course.GetVersion(), 5);
    EXPECT_EQ(course.GetCreationTime(), 946684800u);
    EXPECT_EQ(course.GetModificationTime(), 946684801u);
    EXPECT_EQ(course.GetPackedLength(), 41u);
    // The header held in memory starts with the new magic, so an old file's header is converted on
    // loading and not kept as read.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(course.GetHeader()), 4), "BDVQ");
    EXPECT_EQ(course.GetSentenceText(3), "Yes");
    EXPECT_EQ(course.GetNextLesson(1, 1), 2);
    EXPECT_TRUE(course.HasVideo(2));

    // The old magic with a new trailer is refused.
    std::vector<BYTE> f = as_version(hand_written_course(), 5);
    std::copy_n("QVDB", 4, f.end() - 4);
    // Re-sealed, so the mismatched trailer is the reason for the refusal and not the checksum.
    reseal(f);
    EXPECT_EQ(LoadBytes(f), 0u);
}

TEST_F(CourseFileTest, VersionTwoSkipsFiveBitSequencesAndVersionOneHasNone) {
    std::vector<BYTE> v2 = hand_written_course();
    // Offset 24 of the packed part is where the five per-lesson bit bytes begin (video, G, three
    // pictures). Five bytes of ones go in front of them; read as flags they would give every
    // lesson a video, which the check on lesson 1 below would catch.
    v2.insert(v2.begin() + 256 + 24, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF});
    put_u32(v2, 20, 0x002E80C2);  // packed length 46
    ASSERT_EQ(LoadBytes(as_version(v2, 2)), 325u);
    EXPECT_TRUE(course.HasVideo(2));
    EXPECT_FALSE(course.HasVideo(1));
    EXPECT_TRUE(course.HasPicture(1, 2));

    std::vector<BYTE> v1 = hand_written_course();
    // Removes those five bit bytes altogether, leaving 36 packed bytes and a file of 315.
    v1.erase(v1.begin() + 256 + 24, v1.begin() + 256 + 29);
    put_u32(v1, 20, 0x002480C2);  // packed length 36
    ASSERT_EQ(LoadBytes(as_version(v1, 1)), 315u);
    for (WORD l = 1; l <= 2; ++l) {
        EXPECT_FALSE(course.HasVideo(l));
        for (int c = 1; c <= 3; ++c) EXPECT_FALSE(course.HasPicture(l, c));
    }
    // The word timing lies after the removed bytes, so the right duration shows that the reader
    // did not skip anything for them.
    EXPECT_EQ(course.GetWordDuration(1000, 3, 0), 200);
}

TEST_F(CourseFileTest, EmptyCourseLoadsAndAnswersEveryQueryAsEmpty) {
    kestrova::CourseSource s;
    s.word_timing = false;
    const std::vector<BYTE> f = kestrova::write_course_file(s);
    // A header and a trailer with nothing between them: 256 + 4.
    EXPECT_EQ(f.size(), 260u);
    ASSERT_EQ(LoadBytes(f), 260u);
    EXPECT_EQ(course.GetMaxAnswerCount(), 0);
    EXPECT_EQ(course.GetSentenceCount(1), 0);
    EXPECT_EQ(course.GetLessonTitle(1), "");
    // Null output pointers are accepted here, with no sentence to find.
    EXPECT_EQ(course.LocateSentence(1, nullptr, nullptr, nullptr), 0);
    EXPECT_EQ(course.GetPicturePath(1, 0), "");
    EXPECT_EQ(course.ProbeMedia(TRUE), 0);
}

TEST_F(CourseFileTest, HeaderOnlyReadGivesTitlesAndIdButNoLessons) {
    const CString path = Write(hand_written_course());
    // A header read reports success as 1, not as a byte count.
    ASSERT_EQ(course.ReadHeader(path), 1u);
    EXPECT_EQ(course.GetTitle1(), "Hi");
    EXPECT_EQ(course.GetTitle2(), "Go");
    // The header does hold a count of 2, but without the lesson data the object answers as if it
    // had none.
    EXPECT_EQ(course.GetLessonCount(), 0);
    EXPECT_EQ(course.GetSentenceCount(1), 0);
    EXPECT_EQ(course.GetCourseId(), "ANG10012");

    ASSERT_EQ(course.ReadHeader(Write(as_version(hand_written_course(), 5))), 1u);
    // With an old header this read leaves both times at 0, while a full load of the same file
    // gives them.
    EXPECT_EQ(course.GetCreationTime(), 0u);
    EXPECT_EQ(course.GetModificationTime(), 0u);

    std::vector<BYTE> bad = hand_written_course();
    bad[1] = 'X';
    EXPECT_EQ(course.ReadHeader(Write(bad)), 0u);
    // The titles of the earlier successful read must not survive a refused one.
    EXPECT_EQ(course.GetTitle1(), "");
    // One byte short of a header.
    EXPECT_EQ(course.ReadHeader(Write(std::vector<BYTE>(255, 0))), 0u);
    EXPECT_EQ(course.ReadHeader(CString((folder.str() + "missing.qv").c_str())), 0u);
}

TEST(CourseIdTest, FromTheHeaderOrThePath) {
    // The header gives the id when it has a course number. Otherwise the path is searched for a
    // part of three letters and five digits: with number 0, language row 14 is passed over for
    // FRA20003. ITA1004X fails on its last character, and a bare ITA10042 is accepted without any
    // folder.
    struct Case {
        BYTE language, level, number;
        const char* path;
        const char* id;
    } cases[] = {
        {14, 1, 12, "", "ANG10012"},
        {14, 1, 0, "D:\\Courses\\FRA20003\\cours.qv", "FRA20003"},
        {0, 0, 0, "D:\\Courses\\Mine\\cours.qv", ""},
        {0, 0, 0, "/srv/courses/ITA10042/cours.qv", "ITA10042"},
        {0, 0, 0, "ITA10042", "ITA10042"},
        {0, 0, 0, "cours.qv", ""},
        {0, 0, 0, "D:\\ITA1004X\\cours.qv", ""},
    };
    kestrova::test::TempFolder folder;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        kestrova::CourseSource s;
        s.language = c.language;
        s.level = c.level;
        s.course_number = c.number;
        const CString file(folder.write("c.qv", as_string(kestrova::write_course_file(s))).string().c_str());
        CBaseCours course(9);
        ASSERT_EQ(course.ReadHeader(file), 1u);
        // Replaces the path after the read, so the header comes from the temporary file and the
        // path from the table. That path need not exist.
        course.SetPath(c.path);
        EXPECT_EQ(course.GetCourseId(), c.id);
    }
}

TEST(CoursePathTest, FolderAndDriveLetter) {
    struct Case {
        const char* path;
        const char* folder;
        BYTE drive;
    } cases[] = {
        {"D:\\Courses\\FRA20003\\cours.qv", "D:\\Courses\\FRA20003\\", 'D'},
        {"d:/Courses/FRA20003/cours.qv", "d:/Courses/FRA20003\\", 'D'},
        {"\\\\server\\share\\c\\cours.qv", "\\\\server\\share\\c\\", 0},
        {"cours.qv", "", 0},
    };
    CBaseCours course(9);
    for (const Case& c : cases) {
        course.SetPath(c.path);
        // The folder keeps the separators inside it but always ends in a backslash, as the second
        // case shows. A bare file name gives an empty folder.
        EXPECT_EQ(course.GetFolder(), c.folder) << c.path;
        // The letter is returned as a capital; network paths and bare names have none and give 0.
        EXPECT_EQ(course.GetDriveLetter(), c.drive) << c.path;
    }
}

TEST(CourseLibraryVersionTest, OtherVersionIsReportedOncePerObject) {
    std::vector<std::string> shown;
    // The hook answers in place of a real box, which would wait for a user.
    auto previous = kestrova::set_message_box_hook([&](const kestrova::MessageBoxRequest& r) {
        shown.push_back(r.text);
        return IDOK;
    });
    { CBaseCours right(9); }
    EXPECT_TRUE(shown.empty());
    CBaseCours wrong(8);
    // Put back before the ASSERT, which may leave the test early. The hook refers to the local
    // list and must not outlive it.
    kestrova::set_message_box_hook(previous);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0], "Internal error: libraries mixed");
    EXPECT_EQ(wrong.GetVersion(), 9);  // the object still works: a new header
}

TEST_F(CourseFileTest, RetryWaitsOnTheProgramClockForAFileNotYetThere) {
    // On the manual clock the pauses pass at once, so ten seconds of retrying cost the test no
    // real time.
    kestrova::clock::use_manual(0);
    const uint64_t before = kestrova::clock::monotonic_ms();
    const CString missing((folder.str() + "ANG10012/cours.qv").c_str());
    EXPECT_EQ(LoadCourseFileWithRetry(course, missing), 0u);
    // The pauses fall between tries, so 101 tries make 100 pauses of 100 ms each, 10000 ms in all.
    EXPECT_EQ(kestrova::clock::monotonic_ms() - before, 100u * 100u);  // a first try and 100 retries

    const CString present = Write(hand_written_course());
    const uint64_t second = kestrova::clock::monotonic_ms();
    EXPECT_EQ(LoadCourseFileWithRetry(course, present), 320u);
    EXPECT_EQ(kestrova::clock::monotonic_ms(), second);  // no pause before the first try
    // The last argument counts tries, not retries: 101 gives the same 100 pauses as above.
    EXPECT_EQ(ReadCourseHeaderWithRetry(course, missing + "x", 101), 0u);
    EXPECT_EQ(kestrova::clock::monotonic_ms() - second, 100u * 100u);
    // The clock is shared by the whole program, so later tests need the real one back.
    kestrova::clock::use_real();
}

}  // namespace
