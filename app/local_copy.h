#pragma once
// The local copy of a course that lies on a network drive: the course
// folder with only what this display needs (its screen variant, its lesson
// pictures, one of two video twins), beside the network root's
// configuration, grammar, fonts and the course's video folder. The copy is
// incremental; choosing another course deletes the previous copy first.
//
// What may be deleted is fixed here, not by profile values: only the held
// course's folder when its name is a course folder name (three letters,
// five digits), the old video folder when it is one plain name, and the
// fixed "grammar" and "Fonts" folders, all below a local root that is not
// a filesystem root, the home folder, nor the program, a course or the
// writable folder (nor above one of them), and that passes the
// trusted-folder rule.
#include "platform/base/cstring.h"
#include "platform/base/win_types.h"

// Interface texts of the copy.
constexpr UINT kTextNoConfiguration = 4718;
constexpr UINT kTextLowSpace = 11198;
// The free space a new course needs on the local root's drive.
constexpr ULONGLONG kLocalCopyMinFreeKB = 100000;

// Copies the course `folderName` of the network root `root` (with its
// trailing "\") into the local root and returns the local root C (with its
// trailing "\"); `root` becomes C when the course folder was copied. The
// course choice then opens C + folderName. A local root that is refused
// copies and deletes nothing and returns `root` unchanged, so the course
// opens where it lies. `interfaceLanguage` is the language index the
// interface fonts are filled with after a fonts folder was copied.
CString CopyCourseLocally(CString& root, const CString& folderName, int interfaceLanguage);

// The local root the settings name: PRO "LocalPath", else the writable
// folder + "Course"; with a trailing "\".
CString LocalCopyRoot();
// Whether a local root may be used (see above); `why` gets the reason.
BOOL IsLocalRootAccepted(const CString& localRoot, CString* why = nullptr);
// A course folder name: three ASCII letters, five ASCII digits.
BOOL IsCourseFolderName(const CString& name);

// The pieces of the copy; each returns FALSE at the first failed copy or
// folder creation (a failed file copy may also throw CFileException).
BOOL CopyCourseFolder(CString source, CString destination, int screenWidth);
BOOL CopyExerciseFolder(const CString& source, const CString& destination);
BOOL CopyScreenVariants(CString& source, CString& destination, CString& mask);
BOOL CopyImageFolder(const CString& source, const CString& destination);
BOOL CopyVideoFolder(const CString& source, const CString& destination);
BOOL IsWantedVideoFile(CString& path);
BOOL CopyGrammarFolder(const CString& source, const CString& destination, CString& mask);
