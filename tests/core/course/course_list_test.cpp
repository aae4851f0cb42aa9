/*
 * Builds course lists from folders on disk, stores them in a binary list file and queries them.
 * Each fixture test writes course folders below one temporary root, passes the list path and the
 * root array to LoadCourseList, and reads the outcome through SelectCourses, FindCourse or the
 * language entries. A hook collects the message boxes raised meanwhile, so a test can count them
 * and check their contents. The list file is written by SaveAndClear or when the list is
 * destroyed, so a test must reach one of these points before it reads the file. The last two tests
 * check the small record types without any files.
 */
#include "core/course/course_list.h"

#include <gtest/gtest.h>

#include <memory>

#include "platform/base/clock.h"
#include "platform/base/message_box.h"
#include "tests/core/course/course_fixture.h"
#include "tests/support/temp_folder.h"

namespace {

using kestrova::test::as_string;

class CourseListTest : public ::testing::Test {
protected:
    void SetUp() override {
        kestrova::clock::use_manual(0);  // header retries pause on the program clock
        // The hook answers IDOK at once, so no test waits for a person. It captures this, so it
        // must not outlive the fixture; TearDown puts the former hook back before the members are
        // destroyed.
        previous = kestrova::set_message_box_hook([this](const kestrova::MessageBoxRequest& r) {
            boxes.push_back(r);
            return IDOK;
        });
        roots.Add(Root());
    }
    void TearDown() override {
        kestrova::set_message_box_hook(previous);
        kestrova::clock::use_real();
    }
    // The closing slash matters: expected texts are made by appending a folder name directly, as
    // in "ANG10002/".
    CString Root() const { return CString((folder.str() + "root/").c_str()); }
    CString ListPath() const { return CString((folder.str() + "Serie.SER").c_str()); }
    // Writes a course with two titles and no lessons. Language, level and number come from the
    // folder name: "ANG10001" gives ANG, 1 and 1.
    void AddCourse(const std::string& name, const std::string& title1, const std::string& title2) {
        kestrova::CourseSource s;
        s.title1 = title1;
        s.title2 = title2;
        folder.write("root/" + name + "/cours.qv", as_string(kestrova::write_course_file(s)));
    }

    kestrova::test::TempFolder folder;
    kestrova::MessageBoxHook previous;
    std::vector<kestrova::MessageBoxRequest> boxes;
    CStringArray roots;
};

// The damaged course lies between two good ones in name order. The one before it stays in the
// list, the one after it is not merged, and the load still returns TRUE.
TEST_F(CourseListTest, UnreadableCourseStopsTheMergeWithOneMessage) {
    AddCourse("ANG10001", "Good", "");
    folder.write("root/ANG10002/cours.qv", "not a course file");
    AddCourse("ANG10003", "Never reached", "");
    CCoursLst list;
    EXPECT_TRUE(list.LoadCourseList(ListPath(), &roots));
    // The caller owns the returned array, hence the unique_ptr. Destroying a CObArray does not
    // delete the objects its pointers refer to.
    std::unique_ptr<CObArray> all(list.SelectCourses("", 0));
    ASSERT_EQ(all->GetSize(), 1);
    EXPECT_EQ(static_cast<CResumeCours*>(all->GetAt(0))->GetFolderName(), "ANG10001");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text_id, kTextCourseUnreadable);
    // The course's folder, as the machine names it.
    EXPECT_EQ(boxes[0].text, std::string(" ") + static_cast<LPCSTR>(Root()) + "ANG10002/");
    EXPECT_EQ(boxes[0].help_id, kHelpCourseUnreadable);
    EXPECT_EQ(boxes[0].type & MB_TYPEMASK, MB_OK);
    // The system's own box, as CInformation would have asked for it.
    EXPECT_EQ(boxes[0].source, kestrova::MessageBoxRequest::Source::information);
    EXPECT_EQ(boxes[0].unanswered, IDOK);
}

TEST_F(CourseListTest, ListFileHoldsTheRecordsByteForByte) {
    AddCourse("ANG10001", "T", "U");
    AddCourse("fra20042", "V", "");
    {
        CCoursLst list;
        ASSERT_TRUE(list.LoadCourseList(ListPath(), &roots));
    }  // the list writes its file when it goes
    const std::string root = static_cast<LPCSTR>(Root());
    std::string expected;
    // The explicit length keeps the zero byte; a string built from the literal alone would end
    // there.
    expected += std::string("\x02\x00", 2);                     // two records
    expected += std::string("\xFF\xFF\x00\x00\x0C\x00", 6);     // new class, schema 0, name length 12
    expected += "CResumeCours";
    // One byte holds the length only for strings below 255 characters, so the temporary root has
    // to stay shorter than that.
    expected += static_cast<char>(root.size()) + root;          // root
    // The literal is split because A is a hex digit: "\x03ANG" would be read as the escape \x03A
    // followed by NG. The same goes for "fra" below.
    expected += std::string("\x03" "ANG", 4);                    // language
    expected += std::string("\x01\x00\x01\x00", 4);             // level 1, number 1
    expected += std::string("\x01T\x01U", 4);                   // titles
    expected += std::string("\x01\x00", 2);                     // mark
    // Read as a little-endian word this is 0x8001: the high bit marks a class reference, and 1 is
    // the index CResumeCours got at its first use.
    expected += std::string("\x01\x80", 2);                     // the class already seen
    expected += static_cast<char>(root.size()) + root;
    // The language keeps the case of its folder name.
    expected += std::string("\x03" "fra", 4);
    expected += std::string("\x02\x00\x2A\x00", 4);             // level 2, number 42
    expected += std::string("\x01V\x00", 3);
    expected += std::string("\x01\x00", 2);
    EXPECT_EQ(folder.read("Serie.SER"), expected);
}

TEST_F(CourseListTest, KnownCourseIsNotReadAgainAndAMissingOneStaysStored) {
    AddCourse("ANG10001", "First", "");
    AddCourse("ITA10042", "Second", "");
    CCoursLst list;
    ASSERT_TRUE(list.LoadCourseList(ListPath(), &roots));
    // Its header now unreadable: a course known at the same root costs only
    // an existence test, so it stays listed with its stored titles.
    folder.write("root/ANG10001/cours.qv", "damaged");
    std::filesystem::remove_all(folder.path() / "root/ITA10042");
    ASSERT_TRUE(list.LoadCourseList(ListPath(), &roots));
    EXPECT_TRUE(boxes.empty());
    // The lookup ignores case: this name finds the course stored as ANG10001.
    CString name = "ang10001";
    ASSERT_NE(list.FindCourse(&name), nullptr);
    EXPECT_EQ(list.FindCourse(&name)->GetTitle(), "First");
    name = "ITA10042";
    EXPECT_EQ(list.FindCourse(&name), nullptr);
    std::unique_ptr<CObArray> all(list.SelectCourses("", 0));
    EXPECT_EQ(all->GetSize(), 1);
    list.SaveAndClear();
    // Language and number are separate fields in the file, so the text "ITA10042" would not be
    // found there; the search is for the language alone.
    EXPECT_NE(folder.read("Serie.SER").find("ITA"), std::string::npos);  // kept in the file
}

TEST_F(CourseListTest, SelectionByLanguageAndLevelAndTheLanguageEntries) {
    AddCourse("ITA10042", "a", "");
    AddCourse("ITA30001", "b", "");
    AddCourse("ANG10001", "c", "");
    // A course folder has an eight-character name, three letters and five digits, and contains
    // cours.qv. Each of the next five entries breaks one of these conditions.
    folder.write("root/ITA1004/cours.qv", "x");        // 7 characters
    folder.write("root/ITAB0042/cours.qv", "x");       // a letter in the fourth place
    folder.write("root/ITA10042_old/cours.qv", "x");   // longer than a course folder
    folder.write("root/ANG20002", "a file, not a folder");
    folder.write("root/ANG10009/other.txt", "no course file");
    CCoursLst list;
    ASSERT_TRUE(list.LoadCourseList(ListPath(), &roots));
    std::unique_ptr<CObArray> ita(list.SelectCourses("ita", 0));
    EXPECT_EQ(ita->GetSize(), 2);
    // An empty language and a level of 0 each mean no restriction.
    std::unique_ptr<CObArray> level3(list.SelectCourses("", 3));
    ASSERT_EQ(level3->GetSize(), 1);
    EXPECT_EQ(static_cast<CResumeCours*>(level3->GetAt(0))->GetFolderName(), "ITA30001");
    ASSERT_EQ(list.GetCount(), 2);
    // ANG comes first although the ITA folders were written before it.
    EXPECT_EQ(list.GetAt(0)->GetName(), "ANG");
    EXPECT_EQ(list.GetAt(1)->GetName(), "ITA");
    EXPECT_EQ(list.GetAt(1)->GetIds().GetSize(), 2);
    EXPECT_EQ(list.GetAt(2), nullptr);
}

TEST_F(CourseListTest, NoCourseFolderAndDamagedListFile) {
    CCoursLst list;
    // No course has been written yet, so the root itself does not exist.
    EXPECT_FALSE(list.LoadCourseList(ListPath(), &roots));
    EXPECT_EQ(list.GetCount(), 0);
    std::unique_ptr<CObArray> none(list.SelectCourses("", 0));
    EXPECT_EQ(none->GetSize(), 0);

    // The bytes announce five records, then a new class with schema 0 and a three-letter name,
    // XYZ, which is not the record class. The load gets past this and fills the list from the
    // folders.
    folder.write("Serie.SER", std::string("\x05\x00\xFF\xFF\x00\x00\x03\x00XYZ", 11));
    AddCourse("ANG10001", "c", "");
    CCoursLst other;
    EXPECT_TRUE(other.LoadCourseList(ListPath(), &roots));
    std::unique_ptr<CObArray> all(other.SelectCourses("", 0));
    EXPECT_EQ(all->GetSize(), 1);
}

TEST(CourseSummaryTest, FolderNameFromTheFields) {
    CResumeCours r("C:\\Courses\\", "ITA", 1, 42, "Title", "Second", 1, 1);
    // The number is padded to four digits: ITA, 1 and 42 give ITA10042.
    EXPECT_EQ(r.GetFolderName(), "ITA10042");
    EXPECT_EQ(r.GetLanguage(), "ITA");
    EXPECT_EQ(r.GetPath(), "C:\\Courses\\");
    CResumeCours read("R\\", "ANG", 3, 7, "", "", 0, 1);
    EXPECT_EQ(read.GetFolderName(), "ANG30007");
}

TEST(LanguageLevelsTest, IdsAscendWithoutRepeats) {
    CLangueRsm language("ITA", 5);
    // The constructor has already stored 5, so the list grows from 5 to 3 5, then 3 5 9; the
    // second 5 changes nothing, and 7 goes in before 9.
    for (WORD id : {3, 9, 5, 7}) language.AddId(id);
    ASSERT_EQ(language.GetIds().GetSize(), 4);
    EXPECT_EQ(language.GetIds()[0], 3);
    EXPECT_EQ(language.GetIds()[1], 5);
    EXPECT_EQ(language.GetIds()[2], 7);
    EXPECT_EQ(language.GetIds()[3], 9);
}

}  // namespace
