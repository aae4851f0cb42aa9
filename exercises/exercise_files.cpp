/*
 * Turns exercise files into shuffled structures that can be shown and checked. Each loader picks
 * its section, collects numbered keys up to the first empty one, then mixes the display order with
 * crt_rand and records where every item went. Ordering and placing share ShuffleSwaps, whose list
 * from display position to file index is turned round by InvertIndex; association draws its
 * positions itself. The result depends on the sequence of random draws, so adding or moving a draw
 * changes the layout a given seed produces.
 */
#include "exercises/exercise_files.h"

#include <cstdlib>

#include "core/config/dbcs_text.h"
#include "core/config/interface_texts.h"
#include "core/course/exercise_catalogue.h"
#include "display/widgets/information.h"
#include "platform/base/crt_rand.h"
#include "platform/fs/windows_path.h"

namespace exo {

namespace {

CString read_key(const CString& path, const CString& section, const char* format, int i) {
    CString key;
    key.Format(format, i);
    CString value = ReadIniString(path, section, key);
    FixDbcsTrailingLeadByte(value);
    return value;
}

// Keys format(1), format(2), ... up to the first empty one, at most `most`.
std::vector<CString> read_list(const CString& path, const CString& section, const char* format, int most) {
    std::vector<CString> values;
    for (int i = 1; i <= most; ++i) {
        CString v = read_key(path, section, format, i);
        // A hole in the numbering ends the list: with keys 1, 2 and 4 filled, only the first two
        // are taken.
        if (v.IsEmpty()) break;
        values.push_back(v);
    }
    return values;
}

BOOL fail(LoadFailure& failure, const CString& section, const char* format) {
    failure.section = section;
    // Names the first key of the list, as in SRC1 for "SRC%d", so the format has to hold exactly
    // one integer field.
    failure.key.Format(format, 1);
    return FALSE;
}

void test_note(const CString& path, const char* note) {
    CString text = kestrova::fs::shown_path(path);
    text += note;
    CInformation::ShowTestMessage(text);
}

bool in_file_order(const std::vector<int>& index) {
    for (size_t p = 0; p < index.size(); ++p)
        if (index[p] != static_cast<int>(p)) return false;
    return true;
}

}  // namespace

CString ExerciseSection(const CString& path, int type, const char* multipartNote) {
    CString section;
    section.Format("Type%d", type);
    // A missing number counts as 0 here, since atoi gives 0 for text that has none. With NBEXO=3
    // and type 1 the section becomes Type1_1; the further parts are not read.
    if (std::atoi(ReadIniString(path, section, "NBEXO")) != 0) {
        section += "_1";
        test_note(path, multipartNote);
    }
    return section;
}

std::vector<int> ShuffleSwaps(std::vector<CString>& items) {
    const int n = static_cast<int>(items.size());
    std::vector<int> index(items.size());
    for (int p = 0; p < n; ++p) index[static_cast<size_t>(p)] = p;
    // One item has no other order: the repetition would never end.
    if (n < 2) return index;
    // Items and index are swapped together, so index[p] stays the file index of items[p]. The test
    // looks at the index and not at the texts, so two equal texts that changed places count as
    // shuffled. Two items always come out reversed.
    do {
        for (int i = 0; i < 2 * n; ++i) {
            const int a = crt_rand() % n;
            const int b = crt_rand() % n;
            if (a == b) continue;
            std::swap(items[static_cast<size_t>(a)], items[static_cast<size_t>(b)]);
            std::swap(index[static_cast<size_t>(a)], index[static_cast<size_t>(b)]);
        }
    } while (in_file_order(index));
    return index;
}

// Needs a permutation of 0 to n-1, as each value is used as a subscript. {2, 0, 1} becomes {1, 2,
// 0}: file item 0 is shown at position 1.
std::vector<int> InvertIndex(const std::vector<int>& index) {
    std::vector<int> order(index.size(), -1);
    for (size_t p = 0; p < index.size(); ++p) order[static_cast<size_t>(index[p])] = static_cast<int>(p);
    return order;
}

int CountGaps(const CString& text) {
    int gaps = 0;
    bool wordStart = true;
    for (int i = 0; i < text.GetLength(); ++i) {
        const char c = text[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            wordStart = true;
            continue;
        }
        // Only an underscore that opens a word counts: "a _b c_d __" has 2 gaps.
        if (wordStart && c == '_') ++gaps;
        wordStart = false;
    }
    return gaps;
}

BOOL LoadAssociationFile(const CString& path, AssociationFile& out, LoadFailure& failure) {
    out = AssociationFile{};
    const CString section = ExerciseSection(path, 1, ": multipart exercice");
    out.opposite = ReadIniString(path, section, "TYPE").CompareNoCase("Opposite") == 0;
    out.left = read_list(path, section, "SRC%d", kMaxColumnMembers);
    if (out.left.empty()) return fail(failure, section, "SRC%d");
    std::vector<CString> dest = read_list(path, section, "DEST%d", kMaxColumnMembers);
    if (dest.empty()) return fail(failure, section, "DEST%d");
    // Unequal columns: the pairs both have, so no member points past a column.
    const size_t n = std::min(out.left.size(), dest.size());
    if (out.left.size() != dest.size()) test_note(path, ": SRC and DEST counts differ");
    out.left.resize(n);
    dest.resize(n);
    out.right.assign(n, CString());
    out.leftPartner.assign(n, -1);
    out.rightPartner.assign(n, -1);
    for (size_t i = 0; i < n; ++i) {
        int r;
        // Draws until a free position turns up. This ends because only i of the n positions are
        // taken at pair i, and n is at least 1 after the checks above. With n = 3, a first draw of
        // 2 puts DEST1 at right[2], with leftPartner[0] = 2 and rightPartner[2] = 0.
        do {
            r = crt_rand() % static_cast<int>(n);
        } while (out.rightPartner[static_cast<size_t>(r)] != -1);
        out.leftPartner[i] = r;
        out.rightPartner[static_cast<size_t>(r)] = static_cast<int>(i);
        out.right[static_cast<size_t>(r)] = dest[i];
    }
    return TRUE;
}

BOOL LoadOrderingFile(const CString& path, BOOL recognitionSetting, OrderingFile& out, LoadFailure& failure) {
    out = OrderingFile{};
    // RECO is read from Type2 itself, even when the parts come from Type2_1. Once recognition is
    // on, only RECOPART keys are tried, with no return to PART.
    out.recognitionUsed = recognitionSetting && std::atoi(ReadIniString(path, "Type2", "RECO")) != 0;
    const CString section = ExerciseSection(path, 2, ": multipart exercice no more supported");
    const char* format = out.recognitionUsed ? "RECOPART%d" : "PART%d";
    out.parts = read_list(path, section, format, kMaxParts);
    if (out.parts.empty()) return fail(failure, section, format);
    out.order = InvertIndex(ShuffleSwaps(out.parts));
    return TRUE;
}

BOOL LoadPlacingFile(const CString& path, PlacingFile& out, LoadFailure& failure) {
    out = PlacingFile{};
    const CString section = ExerciseSection(path, 3, ": multipart exercice no more supported");
    for (int i = 1;; ++i) {
        CString key;
        key.Format("TEXT%d", i);
        const CString written = ReadIniString(path, section, key);
        if (written.IsEmpty()) break;
        // The line is kept as written, while the text gets it without trailing blanks and without
        // a final backslash.
        out.lines.push_back(written);
        CString line = written;
        line.TrimRight();
        if (!line.IsEmpty() && line[line.GetLength() - 1] == '\\') {
            line = line.Left(line.GetLength() - 1);
            test_note(path, ": '\\' no more supported");
        }
        out.text += line;
        out.text += "\n";
    }
    if (out.lines.empty()) return fail(failure, section, "TEXT%d");
    out.labels = read_list(path, section, "PART%d", kMaxParts);
    if (out.labels.empty()) return fail(failure, section, "PART%d");
    out.gaps = CountGaps(out.text);
    // Every gap needs its label; labels beyond the gaps stay as distractors.
    if (out.gaps > static_cast<int>(out.labels.size())) {
        failure.section = section;
        // Names the first label that is lacking: 4 gaps with 3 labels reports PART4.
        failure.key.Format("PART%d", static_cast<int>(out.labels.size()) + 1);
        return FALSE;
    }
    // Distractors are shuffled in with the rest. Since order follows the file, its first out.gaps
    // entries belong to the gaps, which is what PlaceOrder cuts out.
    out.order = InvertIndex(ShuffleSwaps(out.labels));
    return TRUE;
}

CString FailureText(const LoadFailure& failure) {
    CString text;
    LoadUiText(text, 4752);
    text += "\n\n[";
    text += failure.section;
    text += "]\n";
    text += failure.key;
    return text;
}

}  // namespace exo
