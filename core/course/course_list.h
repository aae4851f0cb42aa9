#pragma once
// CCoursLst: the installed courses, one CResumeCours per course folder of
// the course roots, ordered by folder name without regard to case, kept in
// "Serie.SER" from one run to the next. A course whose folder was not found
// by the last scan stays in the list (and the file) but is never selected.
#include <vector>

#include "core/course/course_summary.h"
#include "core/course/language_levels.h"
#include "platform/base/coll_array.h"
#include "platform/base/coll_list.h"
#include "platform/base/cstring.h"

// One course folder found by the scan.
struct CourseFolderEntry {
    CString name;  // the 8-character folder name
    CString root;  // the course root, with its trailing "\"
};

class CCoursLst : public CObList {
public:
    CCoursLst() : CObList(10) {}
    ~CCoursLst() override;
    CCoursLst(const CCoursLst&) = delete;
    CCoursLst& operator=(const CCoursLst&) = delete;

    // Reads the list file, scans the roots and merges: TRUE when at least
    // one course is present.
    BOOL LoadCourseList(CString listPath, CStringArray* roots);
    // The present courses of the language (any when empty) and level (any
    // when 0), in list order. The caller deletes the array, never its
    // elements, which stay the list's.
    CObArray* SelectCourses(CString language, WORD level) const;
    CResumeCours* FindCourse(CString* folderName) const;
    // The languages of the present courses, ordered by code.
    WORD GetCount() const;
    CLangueRsm* GetAt(SHORT index) const;
    // Writes the list to its file and empties it (the list stays loaded).
    BOOL SaveAndClear();
    void InsertCourse(CResumeCours* course);
    void AddLanguageLevel(CString language, WORD level);
    WORD ScanCourseFolders(CStringArray* roots, std::vector<CourseFolderEntry>& table) const;

    BOOL IsLoaded() const { return m_bLoaded != 0; }

private:
    void ReadListFile();
    void DeleteRecords();

    int m_bLoaded = 0;
    CString m_strListPath;
    CObArray m_languages;
};

BOOL MatchesLanguage(const CResumeCours* course, const CString& language);

// What the list shows when a course header stays unreadable, and the help
// context that goes with it.
constexpr UINT kTextCourseUnreadable = 4719;
constexpr UINT kHelpCourseUnreadable = 269;
