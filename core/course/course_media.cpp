// The media file names of a course and the probe that finds out what the
// course folder really holds.
#include <atomic>
#include <string>
#include <unordered_set>

#include "core/config/file_utils.h"
#include "core/course/course_file.h"
#include "platform/fs/find.h"

namespace {

// One probe at a time in the whole program: the probe's own name queries
// must not start another.
std::atomic<bool> g_probeRunning{false};

// Indexed by size class minus one, in step with the order of the flag arrays in ProbeMedia.
const char* const kPictureSuffix[3] = {"_320", "", "_512"};

// Changes ASCII letters only. Both the names read from a folder and the names looked up must pass
// through it, or they would not match.
std::string Folded(const CString& name) {
    std::string out(static_cast<LPCSTR>(name));
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

// The names of what a folder holds, folded; none when it is missing.
std::unordered_set<std::string> NamesIn(const CString& folder) {
    std::unordered_set<std::string> names;
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(folder + "*", &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    // FindFirstFileA has already delivered the first entry, so it is stored before the next is
    // asked for. Subfolders and the dot entries get in as well, but match no media name.
    do {
        names.insert(Folded(data.cFileName));
    } while (FindNextFileA(find, &data));
    FindClose(find);
    return names;
}

}  // namespace

CString CBaseCours::GetSoundExtension(int index) {
    static const char* const names[4] = {"???", "AUD", "WAV", "BM1"};
    // An index out of range gives the same text as 0, not set.
    return index >= 0 && index <= 3 ? names[index] : "???";
}

CString CBaseCours::GetSoundExtension() const { return GetSoundExtension(GetSoundExtensionIndex()); }

BOOL CBaseCours::FileFound(const CString& path) const { return FileExists(path); }

void CBaseCours::SetLessonFlag(std::vector<BYTE>& flags, WORD lesson, BOOL value) {
    // Lessons count from 1; lesson 0 or one past the end is ignored.
    if (lesson >= 1 && lesson <= flags.size()) flags[lesson - 1] = value ? 1 : 0;
}

CString CBaseCours::LocutionName(WORD lesson, WORD answer, WORD part, int naming, int extension) const {
    // Either value at 0 means no sound is known, so there is no name to give.
    if (naming == 0 || extension == 0) return CString();
    CString name;
    // Lesson 3, answer 1, part 2 gives "LOCU\00312." with naming 2 and "LOCU\0031." otherwise,
    // where the parts of an answer share one sound. The extension follows the dot.
    if (naming == 2)
        name.Format("%s%s%03d%1d%1d.", m_strFolder, "LOCU\\", lesson, answer, part);
    else
        name.Format("%s%s%03d%1d.", m_strFolder, "LOCU\\", lesson, answer);
    return name + GetSoundExtension(extension);
}

CString CBaseCours::GetVideoPath(WORD lesson) {
    // Has to come first, because the probe sets the flag that HasVideo reads. Once the course is
    // probed the call returns at once.
    ProbeMedia(FALSE);
    if (!HasVideo(lesson)) return CString();
    CString path;
    path.Format("%s%s%03d.AVI", m_strFolder, "VIDEO\\", lesson);
    return path;
}

// Gives a name without looking for the file: lesson 7 with WAV sounds is "QUESTION\007.WAV".
CString CBaseCours::GetQuestionSoundPath(WORD lesson) {
    ProbeMedia(FALSE);
    CString path;
    path.Format("%s%s%03d.%s", m_strFolder, "QUESTION\\", lesson, GetSoundExtension());
    return path;
}

CString CBaseCours::GetAnswerSoundPath(WORD lesson, WORD answer) {
    ProbeMedia(FALSE);
    CString path;
    path.Format("%s%s%03d%d.%s", m_strFolder, "REPONSE\\", lesson, answer, GetSoundExtension());
    return path;
}

// The probe may correct both naming and extension, so they are read after it.
CString CBaseCours::GetLocutionPath(WORD lesson, WORD answer, WORD part) {
    ProbeMedia(FALSE);
    return LocutionName(lesson, answer, part, GetPhraseNaming(), GetSoundExtensionIndex());
}

// Turns the running sentence number into lesson, answer and part; a sentence that cannot be placed
// gives an empty path.
CString CBaseCours::GetSentenceSoundPath(WORD sentence) {
    ProbeMedia(FALSE);
    WORD lesson = 0, answer = 0, part = 0;
    if (!LocateSentence(sentence, &lesson, &answer, &part)) return CString();
    return LocutionName(lesson, answer, part, GetPhraseNaming(), GetSoundExtensionIndex());
}

// A lesson without a picture borrows one: first from the nearest earlier lesson, then from the
// nearest later one. With pictures at lessons 3 and 6, lesson 5 shows that of 3 and lesson 2 also
// that of 3.
CString CBaseCours::GetPicturePath(WORD lesson, int sizeClass) {
    ProbeMedia(FALSE);
    if (sizeClass == 0) sizeClass = m_screenClass;
    // Also catches a screen class outside 1 to 3.
    if (sizeClass < 1 || sizeClass > 3) sizeClass = 3;
    // Row by wanted class, the sizes in order of preference: class 2 tries 2, then 3, then 1.
    static const int order[3][3] = {{1, 2, 3}, {2, 3, 1}, {3, 2, 1}};
    const auto has_any = [this](WORD l) { return HasPicture(l, 1) || HasPicture(l, 2) || HasPicture(l, 3); };

    const WORD L = GetLessonCount();
    WORD found = 0;
    // A lesson beyond the last skips this search, and the next loop finds nothing either, so the
    // path is empty.
    if (lesson <= L)
        for (WORD l = lesson; l >= 1 && found == 0; --l)
            if (has_any(l)) found = l;
    for (int l = lesson + 1; l <= L && found == 0; ++l)
        if (has_any(static_cast<WORD>(l))) found = static_cast<WORD>(l);
    if (found == 0) return CString();
    for (int c : order[sizeClass - 1])
        if (HasPicture(found, c)) {
            CString path;
            path.Format("%s%s%03d%s.PCX", m_strFolder, "IMAGE\\", found, kPictureSuffix[c - 1]);
            return path;
        }
    return CString();
}

// Kind 0 means whatever the probe found. The probe itself calls this with 1 to 3 and so gets plain
// names to try.
CString CBaseCours::GetRecoResourcePath(int kind) {
    if (kind == 0) {
        ProbeMedia(FALSE);
        kind = GetRecoKind();
    }
    switch (kind) {
    // The first vocabulary stands for all of them: "VOCABS\001.VOC", or "VOCABS\0011.VOC" with
    // naming 2.
    case 1: return GetVocabularyPath(1, 1, 1, 1);
    case 2: return m_strFolder + "ASR.RES";
    case 3: return m_strFolder + "ASR32.RES";
    default: return CString();
    }
}

CString CBaseCours::GetVocabularyName(WORD sentence, int kind) {
    // With a kind given there is no probe, and the naming is used as it stands.
    if (kind == 0) ProbeMedia(FALSE);
    WORD lesson = 0, answer = 0, part = 0;
    if (!LocateSentence(sentence, &lesson, &answer, &part)) return CString();
    return GetVocabularyPath(lesson, answer, part, kind);
}

// Only kind 1 gives a path; kinds 2 and 3 give a bare name without folder or extension. For lesson
// 4, answer 2, part 1 they give "00421", except that kind 2 shortens it to "0042" unless the
// naming is 2. An argument out of range gives an empty string.
CString CBaseCours::GetVocabularyPath(WORD lesson, WORD answer, WORD part, int kind) {
    if (kind == 0) {
        // The name for kind 3 does not depend on the phrase naming, so no probe is needed for it.
        if (GetRecoKind() != 3) ProbeMedia(FALSE);
        kind = GetRecoKind();
    }
    if (!LessonInRange(lesson) || answer == 0 || part == 0) return CString();
    const bool per_part = GetPhraseNaming() == 2;
    CString name;
    switch (kind) {
    case 1:
        if (per_part)
            name.Format("%s%s%03d%d.VOC", m_strFolder, "VOCABS\\", lesson, part);
        else
            name.Format("%s%s%03d.VOC", m_strFolder, "VOCABS\\", lesson);
        break;
    case 2:
        if (per_part)
            name.Format("%03d%d%d", lesson, answer, part);
        else
            name.Format("%03d%d", lesson, answer);
        break;
    case 3:
        name.Format("%03d%d%d", lesson, answer, part);
        break;
    default:
        break;
    }
    return name;
}

CString CBaseCours::GetExerciseIniPath() {
    // The probe looks for the catalogue and records it, so it must run before the question is
    // asked.
    ProbeMedia(FALSE);
    return HasExerciseCatalogue() ? m_strFolder + "EXERCICE\\EXERCICE.INI" : CString();
}

CString CBaseCours::GetHelpFilePath() {
    ProbeMedia(FALSE);
    return HasHelpFile() ? m_strFolder + "COURS.HLP" : CString();
}

// Looks into the course folder and corrects the media fields of the header held in memory. The
// steps build on each other: the phrase naming found first decides the vocabulary name tried
// later. With force, a course already probed is looked at again.
int CBaseCours::ProbeMedia(BOOL force) {
    const auto probed = [this] { return IsProbed() ? 1 : 0; };
    if (g_probeRunning.load() || (IsProbed() && !force)) return probed();
    if (GetLessonCount() == 0) return 0;
    // Cleared only at the end. A return added in between would have to clear it, or no course
    // could be probed again.
    g_probeRunning = true;
    bool found = false;
    set_bits(kestrova::course_file::kOffMediaFlags, 0, 1, 0);

    // Steps 3-6: the naming and extension of the phrase sounds.
    int naming = GetPhraseNaming() == 0 ? 1 : GetPhraseNaming();
    int extension = GetSoundExtensionIndex() == 0 ? 2 : GetSoundExtensionIndex();
    // The sound of lesson 1, answer 1, part 1 stands for the whole course.
    if (FileFound(LocutionName(1, 1, 1, naming, extension))) {
        found = true;
    } else {
        // Keeps the naming and tries every extension. After naming 1 and WAV have failed, "0011"
        // is tried as AUD, WAV and BM1, then "00111" in the same order.
        for (int e = 1; e <= 3 && !found; ++e)
            if (FileFound(LocutionName(1, 1, 1, naming, e))) {
                extension = e;
                found = true;
            }
        if (!found) {
            // Switches between one sound per answer and one per part. Naming 3 becomes 0, for
            // which LocutionName has no name.
            naming = naming == 1 ? 2 : naming == 2 ? 1 : 0;
            for (int e = 1; e <= 3 && !found; ++e)
                if (FileFound(LocutionName(1, 1, 1, naming, e))) {
                    extension = e;
                    found = true;
                }
        }
        // With both at 0, later calls for a phrase sound return an empty path.
        if (!found) naming = extension = 0;
    }
    // Stored before the recognition step, since GetVocabularyPath reads the naming back from the
    // header.
    set_bits(kestrova::course_file::kOffMediaDescription, 16, 2, static_cast<DWORD>(naming));
    set_bits(kestrova::course_file::kOffMediaDescription, 21, 2, static_cast<DWORD>(extension));

    // Step 7: the catalogue and the help file.
    const bool catalogue = FileFound(m_strFolder + "EXERCICE\\EXERCICE.INI");
    const bool help = FileFound(m_strFolder + "COURS.HLP");
    set_bits(kestrova::course_file::kOffMediaDescription, 31, 1, catalogue ? 1 : 0);
    set_bits(kestrova::course_file::kOffMediaFlags, 1, 1, help ? 1 : 0);
    found = found || catalogue || help;

    // Step 8: the recognition resource, the richest kind first.
    int kind = 0;
    // Stops at the first kind whose file exists, so ASR32.RES wins over ASR.RES and that over the
    // vocabularies.
    for (int k = 3; k >= 1 && kind == 0; --k) {
        const CString path = GetRecoResourcePath(k);
        if (!path.IsEmpty() && FileFound(path)) kind = k;
    }
    set_bits(kestrova::course_file::kOffMediaFlags, 2, 3, static_cast<DWORD>(kind));

    // Step 9: video and pictures of every lesson, from each folder's names
    // read once (names match in either case, as the file lookups do).
    const std::unordered_set<std::string> videos = NamesIn(m_strFolder + "VIDEO\\");
    const std::unordered_set<std::string> pictures = NamesIn(m_strFolder + "IMAGE\\");
    for (WORD l = 1; l <= GetLessonCount(); ++l) {
        CString base;
        base.Format("%03d", l);
        const bool video = videos.count(Folded(base + ".AVI")) != 0;
        // Written for missing files too, so that a forced probe clears the flags of files that
        // have gone.
        SetLessonFlag(m_video, l, video);
        found = found || video;
        // The same order as kPictureSuffix: lesson 12 is looked up as "012_320.PCX", "012.PCX" and
        // "012_512.PCX".
        std::vector<BYTE>* flags[3] = {&m_picture1, &m_picture2, &m_picture3};
        for (int c = 0; c < 3; ++c) {
            const bool picture = pictures.count(Folded(base + kPictureSuffix[c] + ".PCX")) != 0;
            SetLessonFlag(*flags[c], l, picture);
            found = found || picture;
        }
    }

    // Set when a sound, the catalogue, the help file, a video or a picture turned up; a
    // recognition resource alone does not count.
    if (found) {
        set_bits(kestrova::course_file::kOffMediaFlags, 0, 1, 1);
        set_bits(kestrova::course_file::kOffMediaDescription, 30, 1, 1);
    }
    g_probeRunning = false;
    return probed();
}
