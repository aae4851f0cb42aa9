/*
 * Reads the words of a type 9 file and draws the ones to show. Candidates are gathered in file
 * order, the first is set aside so that the draw cannot lose it, and the rest are shuffled and cut
 * to the wanted count. Each word keeps its file number, by which the right one is still known
 * after the shuffles.
 */
#include "exercises/picture_word_rules.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "core/config/file_utils.h"
#include "core/course/exercise_catalogue.h"
#include "exercises/exercise_files.h"
#include "exercises/gap_filling_rules.h"
#include "platform/base/crt_rand.h"

namespace exo {

namespace {

// The list must not be empty, since its size is the divisor.
void exchange_first(std::vector<PictureWord>& words) {
    std::swap(words[0], words[static_cast<size_t>(crt_rand()) % words.size()]);
}

}  // namespace

CString PictureWordValue(const CString& path, const char* format, int n) {
    CString key;
    key.Format(format, n);
    CString value = ReadIniString(path, "Type9", key);
    value.Trim();
    return value;
}

BOOL LoadPictureWordFile(const CString& path, int mode, int shownSetting, BOOL testReco, PictureWordFile& out,
                         LoadFailure& failure) {
    out = PictureWordFile{};
    // Takes the later of the two separators. With neither, slash is -1, Left(0) is empty and the
    // folder is just "image\".
    const int slash = std::max(path.ReverseFind('\\'), path.ReverseFind('/'));
    out.pictureFolder = path.Left(slash + 1) + "image\\";
    out.source = ReadIniString(path, "Type9", "SRC");
    out.source.Trim();

    std::vector<PictureWord> candidates;
    int written = 0;
    for (int n = 1; n <= kMaxPictureWords; ++n) {
        const CString word = PictureWordValue(path, "DEST%d", n);
        // The first gap ends the list: with DEST1, DEST2 and DEST4, only two words are read.
        if (word.IsEmpty()) break;
        ++written;
        const CString comment = PictureWordValue(path, "COMMENT%d", n);
        const int difficult = std::atoi(PictureWordValue(path, "DIFFICULT%d", n));
        if (mode == 0 || difficult > 0) candidates.push_back(PictureWord{comment, word, n});
    }
    // The shuffle below draws modulo the other candidates' count.
    if (candidates.size() < 2) {
        failure.section = "Type9";
        failure.key = (mode != 0 && written >= 2) ? "DIFFICULT1" : "DEST2";
        return FALSE;
    }
    // A negative setting is raised to 0 before the conversion to size_t, where it would become
    // huge.
    const size_t count = testReco ? candidates.size() : std::min(candidates.size(), size_t(std::max(shownSetting, 0)));

    out.shown.push_back(candidates.front());
    std::vector<PictureWord> others(candidates.begin() + 1, candidates.end());
    RandomShuffle(others);
    exchange_first(others);
    // The first candidate already counts as one: a count of 3 adds two others.
    for (size_t i = 0; i + 1 < count && i < others.size(); ++i) out.shown.push_back(others[i]);
    RandomShuffle(out.shown);
    exchange_first(out.shown);
    return TRUE;
}

CString PictureWordPicturePath(const CString& folder, const CString& prefix, const CString& source, int colorDepth) {
    CString path;
    if (colorDepth > 8) {
        path.Format("%sE%s%s.pcx", static_cast<LPCSTR>(folder), static_cast<LPCSTR>(prefix), static_cast<LPCSTR>(source));
        if (FileExists(path)) return path;
    }
    // This path is returned untested, so the caller must handle a missing file.
    path.Format("%sL%s%s.pcx", static_cast<LPCSTR>(folder), static_cast<LPCSTR>(prefix), static_cast<LPCSTR>(source));
    return path;
}

}  // namespace exo
