/*
 * Copies one course from a network root into a local root and points the caller's root at the copy
 * once every stage has passed. CopyCourseLocally first checks the folder name and the target,
 * removes what belongs to a previously held course, then copies in turn the configuration, the
 * video folder, grammar, fonts and the course itself. Each stage runs under a guard that turns a
 * failure into a plain false, and a failed folder stage removes its own partial result. The folder
 * copiers take what already exists at the destination as an earlier copy and then add little more
 * than missing films and the pictures fitting the screen. Screen size, colour depth and video type
 * come from the global configuration and settings.
 */
#include "app/local_copy.h"

#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <vector>

#include "core/config/course_config.h"
#include "core/config/file_utils.h"
#include "core/config/interface_texts.h"
#include "core/config/settings.h"
#include "core/config/trace.h"
#include "core/course/course_file.h"
#include "display/text/font_install.h"
#include "display/text/font_table.h"
#include "display/widgets/information.h"
#include "platform/base/exception_owner.h"
#include "platform/base/exceptions.h"
#include "platform/registry/profile.h"
#include "platform/base/trusted_folder.h"
#include "platform/fs/drive_table.h"
#include "platform/fs/file_ops.h"
#include "platform/fs/find.h"
#include "platform/fs/native_file.h"
#include "platform/fs/windows_path.h"

namespace {

// The language index of the second interface font (entry 4), as start-up
// fills it.
constexpr int kSecondInterfaceLanguage = 17;

// Paths are joined here by plain concatenation, so a folder must end in exactly this separator
// first. An empty path becomes "\" alone.
CString with_slash(CString path) {
    if (path.IsEmpty() || path[path.GetLength() - 1] != '\\') path += "\\";
    return path;
}

// Strips repeated separators too, but keeps the last character: "C:\Course\\" gives "C:\Course",
// "C:\" gives "C:", and "\" stays as it is.
CString without_slash(CString path) {
    while (path.GetLength() > 1 && path[path.GetLength() - 1] == '\\') path = path.Left(path.GetLength() - 1);
    return path;
}

// The letter and the width prefix together form the first three characters of a picture name: at 8
// bits and 640 pixels "L06", at 24 bits and 1024 pixels "E10".
CString variant_letter() { return g_CourseConfig.GetColorDepth() <= 8 ? "L" : "E"; }
CString variant_prefix() { return g_CourseConfig.GetScreenWidth() <= 640 ? "06" : "10"; }

// One folder name: not empty, no separator or drive, not "." or "..".
bool is_plain_name(const CString& name) {
    // The two dot names have to be refused here, since the character test below would let them
    // pass.
    if (name.IsEmpty() || name == "." || name == "..") return false;
    for (int i = 0; i < name.GetLength(); ++i) {
        const char c = name[i];
        if (c == '\\' || c == '/' || c == ':') return false;
    }
    return true;
}

// The video folder a course folder names in its "Video.ini" (section Main,
// key Video); "" when there is none or it is not one plain folder name, so
// that a course file can never aim a copy or a deletion elsewhere.
CString video_folder_of(const CString& iniPath) {
    char buffer[260] = {};
    GetPrivateProfileStringA("Main", "Video", "", buffer, sizeof buffer, iniPath);
    CString name(buffer);
    name.TrimLeft();
    name.TrimRight();
    // Stripping comes before the check, so "Films\" is accepted as "Films", while a lone "\"
    // survives the stripping and is refused. An empty value returns quietly, without a trace line.
    name = without_slash(name);
    if (!name.IsEmpty() && !is_plain_name(name)) {
        TracePrintf("Local copy: video folder \"%s\" of %s refused\n", (LPCSTR)name, (LPCSTR)iniPath);
        return "";
    }
    return name;
}

std::string native_of(const CString& windowsPath) { return kestrova::fs::native_path(without_slash(windowsPath)); }

// The native path with links, "." and ".." resolved as far as it exists.
std::string resolved(const std::string& native) {
    // When the whole path does not exist, the parent is resolved by recursion and the last part
    // put back. With /home/u/link leading to /data, the missing /home/u/link/new becomes
    // /data/new, so comparisons see where a folder would really be created.
    if (native.empty()) return native;
    char buffer[PATH_MAX];
    if (::realpath(native.c_str(), buffer)) return buffer;
    const size_t slash = native.rfind('/');
    if (slash == std::string::npos || slash == 0) return native;
    std::string head = resolved(native.substr(0, slash));
    // A parent that resolves to "/" is emptied, or the joined path would start with two slashes.
    if (head == "/") head.clear();
    return head + native.substr(slash);
}

// Whether `folder` is `protectedFolder` or lies above it.
bool holds(const std::string& folder, const std::string& protectedFolder) {
    // Both paths must already be resolved. The character after the common part has to be a slash:
    // "/home/ann" holds "/home/ann/work" but not "/home/anna". An empty protected path is held by
    // nothing, so an unknown folder does not block a root.
    if (protectedFolder.empty()) return false;
    if (folder == "/") return true;
    return protectedFolder == folder ||
           (protectedFolder.size() > folder.size() && protectedFolder.compare(0, folder.size(), folder) == 0 &&
            protectedFolder[folder.size()] == '/');
}

// HOME wins over the password database. If neither gives a folder the result is empty, and the
// home test in IsLocalRootAccepted then refuses nothing.
std::string home_folder() {
    if (const char* home = ::getenv("HOME"); home && *home) return home;
    if (const passwd* pw = ::getpwuid(::geteuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "";
}

// Removes a folder of the local root with everything in it; a link there is
// removed itself, never what it leads to.
void remove_local_folder(const CString& path) {
    // The trailing separator must go before lstat: with it, the system would follow a link and
    // report the folder behind it, and the link branch below would be missed.
    const CString folder = without_slash(path);
    const std::string native = native_of(folder);
    struct stat st;
    if (native.empty() || ::lstat(native.c_str(), &st) != 0) return;
    if (S_ISLNK(st.st_mode)) {
        ::unlink(native.c_str());
        return;
    }
    if (S_ISDIR(st.st_mode)) DeleteFolderEntries(folder, "*.*");
}

bool has_drive(const CString& path) { return path.GetLength() >= 3 && path[1] == ':' && path[2] == '\\'; }

// Free kilobytes where the local root lies. Asked of the folder itself: a
// local root need not be on a drive letter here.
ULONGLONG free_kb(const CString& localRoot) {
    ULARGE_INTEGER available{}, total{}, free{};
    // A failed query counts as no free space, so enough_space then shows its message and the copy
    // stops.
    if (!GetDiskFreeSpaceExA(without_slash(localRoot), &available, &total, &free)) return 0;
    return free.QuadPart / 1024;
}

// Needs strictly more than the minimum. A false result has already been shown to the user, so
// callers just return.
bool enough_space(const CString& localRoot) {
    if (free_kb(localRoot) > kLocalCopyMinFreeKB) return true;
    // The drive fills the text's one place ("%s"); the text comes from a
    // language file, so it is never handed to a format. A root with no
    // drive shows whole.
    CString text;
    LoadUiText(text, kTextLowSpace);
    const CString drive = kestrova::fs::shown_path(has_drive(localRoot) ? localRoot.Left(3) : without_slash(localRoot));
    CInformation::ShowMessageText(CInformation::FormatOne(text, drive), MB_OK, FALSE, 1);
    return false;
}

// The entries of a folder (dots left out), each with whether it is a folder.
struct Entry {
    CString name;
    bool folder;
    bool link;
};
// The list is complete before the caller copies anything. A missing folder gives an empty list,
// not an error, so callers that care test the folder first.
std::vector<Entry> entries_of(const CString& folder, const CString& mask) {
    std::vector<Entry> out;
    CFileFind finder;
    BOOL more = finder.FindFile(with_slash(folder) + mask);
    while (more) {
        // The finder has to advance before the entry's properties are read; the result tells
        // whether another entry follows, so the last one is still handled in this pass.
        more = finder.FindNextFile();
        if (finder.IsDots()) continue;
        const bool isFolder = finder.IsDirectory() != FALSE;
        // The link mark is set for folders alone; a linked file appears as an ordinary file.
        out.push_back({finder.GetFileName(), isFolder, isFolder && finder.MatchesMask(FILE_ATTRIBUTE_REPARSE_POINT)});
    }
    return out;
}

// Compares as an extension without its dot: "clip.mpg" gives "mpg". Names under three characters
// come back whole.
CString last3(const CString& name) { return name.GetLength() >= 3 ? name.Right(3) : name; }

// Runs one stage of the copy; a file exception counts as a failed stage.
template <class F>
bool guarded(F&& stage) {
    // Any CException becomes the same false a stage returns itself, so the caller has one failure
    // path for its clean-up. Exceptions of other types pass through.
    try {
        return stage();
    } catch (CException* raw) {
        CaughtException<CException> e(raw);
        return false;
    }
}

}  // namespace

// Three ASCII letters followed by five digits, as in "ABC12345". No separator, colon or dot can
// pass, so an accepted name may be joined to a root and even removed without leaving that root.
BOOL IsCourseFolderName(const CString& name) {
    if (name.GetLength() != 8) return FALSE;
    for (int i = 0; i < 8; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool digit = c >= '0' && c <= '9';
        if (i < 3 ? !letter : !digit) return FALSE;
    }
    return TRUE;
}

// A configured local path wins over the default "Course" below the writable folder. The result
// ends in a backslash, so names can be appended directly.
CString LocalCopyRoot() {
    CString root = g_Parametres.GetLocalPath();
    if (root.IsEmpty()) root = with_slash(g_Parametres.GetWritableFolder()) + "Course";
    return with_slash(root);
}

// Folders below the local root get deleted during a copy, so the root must not be, or lie above, a
// folder that matters. Lying below one is fine: the default "Course" inside the writable folder
// passes, the writable folder itself does not. The reason pointer may be null.
BOOL IsLocalRootAccepted(const CString& localRoot, CString* why) {
    auto refuse = [&](const char* reason) {
        if (why) *why = reason;
        return FALSE;
    };
    const std::string native = native_of(localRoot);
    if (native.empty()) return refuse("no such drive");
    const std::string folder = resolved(native);
    if (folder == "/") return refuse("a filesystem root");
    // Only the drive's root itself is refused here; a folder inside a drive passes.
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        if (auto drive = kestrova::fs::find_drive(letter); drive && resolved(drive->root) == folder)
            return refuse("a drive root");
    }
    if (holds(folder, resolved(home_folder()))) return refuse("the home folder");
    if (holds(folder, resolved(kestrova::fs::program_folder()))) return refuse("the program folder");
    if (holds(folder, resolved(native_of(g_Parametres.GetWritableFolder())))) return refuse("the writable folder");
    for (int i = 0; i < g_Parametres.CourseFolders.GetSize(); ++i) {
        if (holds(folder, resolved(native_of(g_Parametres.CourseFolders[i])))) return refuse("a course folder");
    }
    // CopyCourseLocally relies on this: an empty reason after a refusal means that its own test
    // against the network root failed.
    if (why) why->Empty();
    return TRUE;
}

// The return value does not tell success by itself. Early refusals give back the unchanged root,
// later failures give the local root, and the root argument is changed only after the last stage.
CString CopyCourseLocally(CString& root, const CString& folderName, int interfaceLanguage) {
    const CString R = with_slash(root);
    const CString S = R + folderName + "\\";
    CString C = LocalCopyRoot();
    CString why;
    if (!IsCourseFolderName(folderName)) {
        TracePrintf("Local copy: \"%s\" is no course folder name\n", (LPCSTR)folderName);
        return root;
    }
    // The second test keeps the local root from being or containing the network root, where the
    // removals below would hit the source. It runs only when the first accepts.
    if (!IsLocalRootAccepted(C, &why) || holds(resolved(native_of(C)), resolved(native_of(R)))) {
        TracePrintf("Local copy: %s refused (%s)\n", (LPCSTR)C, why.IsEmpty() ? "the network root" : (LPCSTR)why);
        return root;
    }
    // The folder is created before the distrust test so that the test judges an existing folder.
    // An empty text from it means no objection.
    if (!IsDirectory(C)) {
        CString create = without_slash(C);
        CreateDirectoryPath(create);
    }
    if (const std::string distrust = kestrova::folder_distrust(resolved(native_of(C))); !distrust.empty()) {
        TracePrintf("Local copy: %s refused (%s)\n", (LPCSTR)C, distrust.c_str());
        return root;
    }
    const CString held = g_Parametres.GetLocalLesson();

    if (!FileExists(R + "Configur.cfg")) {
        CInformation::ShowMessageF(kTextNoConfiguration, kestrova::fs::shown_path(R + "Configur.cfg"), MB_OK, 269);
        return C;
    }

    // Configuration and room for the new course (nothing to undo here).
    const bool roomMade = guarded([&] {
        CopyFileTo(R + "Configur.cfg", C + "Configur.cfg", TRUE);
        // With nothing held there is nothing to remove, so only the room is checked. If the same
        // course is held, the copy merely completes it and the room check is skipped.
        if (held.IsEmpty()) return enough_space(C);
        if (held == folderName) return true;
        // Grammar and fonts belong to the network root, not to one course, so they are kept when
        // the new course comes from the same root as the last.
        if (g_Parametres.GetLastNetWorkDir().CompareNoCase(R) != 0) {
            remove_local_folder(C + "grammar");
            remove_local_folder(C + "Fonts");
        }
        // Only a held name that is a course folder name says where the
        // previous copy lies; anything else is left alone.
        if (IsCourseFolderName(held)) {
            // Must be read before the held folder is removed, as the Video.ini naming the old
            // video folder lies inside it.
            const CString oldVideo = video_folder_of(C + held + "\\Video.ini");
            const CString newVideo = video_folder_of(S + "Video.ini");
            // The old video folder goes only if the new course names a different one. Names that
            // would hit grammar, fonts or a course folder are spared: a Video.ini naming "Fonts"
            // deletes nothing here.
            if (!newVideo.IsEmpty() && !oldVideo.IsEmpty() && newVideo.CompareNoCase(oldVideo) != 0 &&
                oldVideo.CompareNoCase("grammar") != 0 && oldVideo.CompareNoCase("Fonts") != 0 &&
                !IsCourseFolderName(oldVideo))
                remove_local_folder(C + oldVideo);
            remove_local_folder(C + held);
        }
        // Measured after the removals, so the space they freed counts for the new course.
        return enough_space(C);
    });
    if (!roomMade) return C;

    const CString video = video_folder_of(S + "Video.ini");
    if (!video.IsEmpty() && !guarded([&] { return CopyVideoFolder(R + video, C + video) != FALSE; })) {
        // A partly filled folder must not stay: CopyVideoFolder takes an existing destination as
        // an earlier copy and would then skip the files that are not films.
        remove_local_folder(C + video);
        return C;
    }

    if (IsDirectory(R + "grammar")) {
        CString mask = "*.*";
        if (!guarded([&] { return CopyGrammarFolder(R + "grammar", C + "grammar", mask) != FALSE; })) {
            remove_local_folder(C + "grammar");
            return C;
        }
        // Recorded only after the grammar is complete; the next copy compares it with its own root
        // to decide whether grammar and fonts can stay.
        g_Parametres.WriteProfileString("PRO", "LastNetWorkDir", R);
    }

    if (IsDirectory(R + "Fonts")) {
        if (!guarded([&] { return CopyFolderTree(R + "Fonts", C + "Fonts") != FALSE; })) {
            remove_local_folder(C + "Fonts");
            return C;
        }
        // A font folder that cannot be set does not fail the copy; the interface fonts are loaded
        // next all the same.
        try {
            GetInstallFont().SetFolder(C + "Fonts");
        } catch (const InstallFont::Exception&) {
        }
        LoadInterfaceFonts(interfaceLanguage, kSecondInterfaceLanguage);
    }

    if (!guarded([&] { return CopyCourseFolder(S, C + folderName + "\\", g_CourseConfig.GetScreenWidth()) != FALSE; })) {
        remove_local_folder(C + folderName);
        return C;
    }
    // Written last, so that a copy which broke off is not recorded as the held course.
    g_Parametres.WriteProfileString("PRO", "LocalLesson", folderName);
    g_Parametres.WriteProfileString("PRO", "LocalPath", C);
    root = C;
    return C;
}

BOOL CopyCourseFolder(CString source, CString destination, int) {
    source = with_slash(source);
    destination = with_slash(destination);
    // A folder without its cours.qv still counts as a first copy. Later runs visit just the
    // exercise, video and picture folders and leave other subfolders alone.
    const bool first = !(IsDirectory(destination) && FileExists(destination + "cours.qv"));
    // The top-level files have to come before the subfolders, because CopyImageFolder loads
    // cours.qv from the destination.
    if (first && !CopyFolderFiles(source, destination, "")) return FALSE;
    for (const Entry& e : entries_of(source, "*.*")) {
        if (!e.folder || e.link) continue;
        const CString from = source + e.name;
        const CString to = destination + e.name;
        BOOL ok = TRUE;
        if (e.name.CompareNoCase("EXERCICE") == 0) ok = CopyExerciseFolder(from, to);
        else if (e.name.CompareNoCase("VIDEO") == 0) ok = CopyVideoFolder(from, to);
        else if (e.name.CompareNoCase("IMAGE") == 0) ok = CopyImageFolder(from, to);
        else if (first) ok = CopyFolderTree(from, to);
        if (!ok) return FALSE;
    }
    return TRUE;
}

BOOL CopyExerciseFolder(const CString& source, const CString& destination) {
    CString mask = "*.*";
    bool full = true;
    if (IsDirectory(destination)) {
        // With an existing destination, only the pictures in IMAGE are gone through again, since
        // the fitting variant depends on the current screen; the other files do not.
        mask = "*.pcx";
        full = false;
    } else {
        CString create = without_slash(destination);
        if (!CreateDirectoryPath(create)) return FALSE;
    }
    const CString from = with_slash(source);
    const CString to = with_slash(destination);
    for (const Entry& e : entries_of(source, "*.*")) {
        if (e.folder) {
            if (e.link) continue;
            if (e.name.CompareNoCase("IMAGE") == 0) {
                CString s = from + e.name, d = to + e.name;
                if (!CopyScreenVariants(s, d, mask)) return FALSE;
            } else if (full && !CopyFolderTree(from + e.name, to + e.name)) {
                return FALSE;
            }
        } else if (full && !CopyFileTo(from + e.name, to + e.name, TRUE)) {
            return FALSE;
        }
    }
    return TRUE;
}

// Splits a name into a three-character variant and the rest, then copies the best variant present.
// For an "E10" screen the order is E10, L10, E06, L06: with L10MAP.PCX and E06MAP.PCX in the
// source, both entries lead to L10MAP.PCX. A "06" screen never falls back to "10" pictures. A name
// with no match is left out without an error.
BOOL CopyScreenVariants(CString& source, CString& destination, CString& mask) {
    if (!IsDirectory(source)) return FALSE;
    CString create = without_slash(destination);
    if (!CreateDirectoryPath(create)) return FALSE;
    // The mask is the caller's own variable, so an empty one is changed there as well.
    if (mask.IsEmpty()) mask = "*.*";
    const CString from = with_slash(source);
    const CString to = with_slash(destination);
    const CString letter = variant_letter();
    const CString prefix = variant_prefix();
    const CString own = letter + prefix;
    auto keep = [&](const CString& name) { return CopyFileTo(from + name, to + name, FALSE); };
    for (const Entry& e : entries_of(source, mask)) {
        if (e.folder) continue;
        const CString P = e.name.Left(3);
        const CString T = e.name.GetLength() > 3 ? e.name.Mid(3) : CString();
        BOOL ok = TRUE;
        if (P.CompareNoCase(own) == 0) ok = keep(e.name);
        else if (FileExists(from + own + T)) continue;
        else if (letter == "E" && FileExists(from + "L" + prefix + T)) ok = keep("L" + prefix + T);
        else if (prefix == "10") {
            if (letter == "E" && FileExists(from + "E06" + T)) ok = keep("E06" + T);
            else if (FileExists(from + "L06" + T)) ok = keep("L06" + T);
        }
        if (!ok) return FALSE;
    }
    return TRUE;
}

BOOL CopyImageFolder(const CString& source, const CString& destination) {
    CString create = without_slash(destination);
    if (!CreateDirectoryPath(create)) return FALSE;
    // The course file lies in the folder above the picture folder.
    const CString folder = without_slash(destination);
    // Cuts "C:\Course\ABC12345\IMAGE" down to "C:\Course\ABC12345\", where cours.qv must already
    // lie; otherwise the copy fails.
    const int cut = folder.ReverseFind('\\');
    if (cut < 0) return FALSE;
    CBaseCours course(9);
    course.SetPath(folder.Left(cut + 1) + "cours.qv");
    if (!course.Load() || course.GetLessonCount() == 0) return FALSE;
    // The lesson pictures are looked for where they are: on a first copy the
    // local folder holds none yet, and a media probe there would find none.
    const CString from_folder = without_slash(source);
    const int source_cut = from_folder.ReverseFind('\\');
    if (source_cut >= 0) course.SetPath(from_folder.Left(source_cut + 1) + "cours.qv");
    const WORD lessons = course.GetEffectiveLessonCount();
    // Uses the same 640-pixel limit as variant_prefix, so lesson pictures and screen variants are
    // chosen for the same width.
    const int sizeClass = g_CourseConfig.GetScreenWidth() <= 640 ? 1 : 3;
    const CString from = with_slash(source);
    const CString to = with_slash(destination);
    for (WORD lesson = 1; lesson <= lessons; ++lesson) {
        CString picture = course.GetPicturePath(lesson, sizeClass);
        // Only the bare file name is kept, because source and destination folders are put in front
        // of it. A lesson without a picture is skipped.
        const int slash = picture.ReverseFind('\\');
        if (slash >= 0) picture = picture.Mid(slash + 1);
        if (picture.IsEmpty()) continue;
        if (!CopyFileTo(from + picture, to + picture, FALSE)) return FALSE;
    }
    CString s = source, d = destination, mask = "*.bmp";
    return CopyScreenVariants(s, d, mask);
}

BOOL CopyVideoFolder(const CString& source, const CString& destination) {
    if (!IsDirectory(source)) return FALSE;
    // Decided before the folder is created. On later runs, subfolders and other files are skipped
    // and only films missing locally are considered, for instance after the video type changed.
    const bool first = !IsDirectory(destination);
    if (first) {
        CString create = without_slash(destination);
        if (!CreateDirectoryPath(create)) return FALSE;
    }
    const CString from = with_slash(source);
    const CString to = with_slash(destination);
    for (const Entry& e : entries_of(source, "*.*")) {
        BOOL ok = TRUE;
        if (e.folder) {
            if (first && !e.link) ok = CopyFolderTree(from + e.name, to + e.name);
        } else {
            const CString kind = last3(e.name);
            if (kind.CompareNoCase("MPG") != 0 && kind.CompareNoCase("AVI") != 0) {
                if (first) ok = CopyFileTo(from + e.name, to + e.name, FALSE);
            } else if (!FileExists(to + e.name)) {
                // The test gets the source path, so it looks for the film's other format beside
                // the original and not in the local folder.
                CString path = from + e.name;
                if (IsWantedVideoFile(path)) ok = CopyFileTo(from + e.name, to + e.name, FALSE);
            }
        }
        if (!ok) return FALSE;
    }
    return TRUE;
}

// Takes one format per film: AVI when VideoType is 0, MPG otherwise, and the other one if the
// preferred is missing. With type 0, clip.mpg is refused beside clip.avi but wanted when alone.
// The base keeps its dot, so the other extension is simply appended.
BOOL IsWantedVideoFile(CString& path) {
    const CString kind = last3(path);
    const CString base = path.GetLength() >= 3 ? path.Left(path.GetLength() - 3) : CString();
    if (kind.CompareNoCase("MPG") == 0) return g_Parametres.VideoType != 0 || !FileExists(base + "AVI");
    if (kind.CompareNoCase("AVI") == 0) return g_Parametres.VideoType == 0 || !FileExists(base + "MPG");
    return TRUE;
}

// Sounds and INI files are copied for every screen, anything else only if its name starts with the
// width prefix: at 1024 pixels "10menu.bmp" is taken and "06menu.bmp" is not. There is no fallback
// to the other width, unlike in CopyScreenVariants.
BOOL CopyGrammarFolder(const CString& source, const CString& destination, CString& mask) {
    if (!IsDirectory(source)) return FALSE;
    CString create = without_slash(destination);
    if (!CreateDirectoryPath(create)) return FALSE;
    if (mask.IsEmpty()) mask = "*.*";
    const CString prefix = variant_prefix();
    const CString from = with_slash(source);
    const CString to = with_slash(destination);
    for (const Entry& e : entries_of(source, mask)) {
        BOOL ok = TRUE;
        if (e.folder) {
            // The same mask goes down the tree and filters folder names as well as files, so a
            // narrower mask would also cut off subfolders.
            if (!e.link) ok = CopyGrammarFolder(from + e.name, to + e.name, mask);
        } else {
            const CString kind = last3(e.name);
            if (kind.CompareNoCase("WAV") == 0 || kind.CompareNoCase("INI") == 0 ||
                e.name.Left(2).CompareNoCase(prefix) == 0)
                ok = CopyFileTo(from + e.name, to + e.name, FALSE);
        }
        if (!ok) return FALSE;
    }
    return TRUE;
}
