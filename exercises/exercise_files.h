#pragma once
// The file halves of the exercise types 1 to 3: each reads its exercise file
// (an INI file, section "Type<N>") and shuffles the display order with the
// runtime generator, without a window, so the views, the checks and the
// fuzzer share one loader. A file that cannot be used gives FALSE with the
// section and the key that was missing.
#include <algorithm>
#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/win_types.h"

namespace exo {

// Most members a column, a sentence or a text holds.
constexpr int kMaxColumnMembers = 12;
constexpr int kMaxParts = 50;

struct LoadFailure {
    CString section;
    CString key;
};

// Pairs: left column in file order, right column shuffled.
struct AssociationFile {
    BOOL opposite = FALSE;
    std::vector<CString> left;
    std::vector<CString> right;          // display order
    std::vector<int> leftPartner;        // display position of the right text it belongs with
    std::vector<int> rightPartner;       // file index (from 0) of the right text shown there
};

// Parts of a sentence, shuffled.
struct OrderingFile {
    BOOL recognitionUsed = FALSE;
    std::vector<CString> parts;  // display order
    std::vector<int> order;      // for every part in file order, its display position
};

// A text with gaps and its labels, shuffled.
struct PlacingFile {
    CString text;                // lines each followed by "\n"
    std::vector<CString> lines;  // as written in the file
    std::vector<CString> labels; // display order
    std::vector<int> order;      // for every label in file order, its display position
    int gaps = 0;                // words beginning with "_"
    // The order the checks compare with: one entry per place.
    std::vector<int> PlaceOrder() const {
        return std::vector<int>(order.begin(), order.begin() + std::min<size_t>(order.size(), size_t(gaps)));
    }
};

// The section the parts are read from: "Type<N>", or "Type<N>_1" when the
// section's NBEXO is not 0 (test mode says so with `multipartNote`).
CString ExerciseSection(const CString& path, int type, const char* multipartNote);

// Every loader seeds nothing: the caller seeds (crt_srand) before it.
BOOL LoadAssociationFile(const CString& path, AssociationFile& out, LoadFailure& failure);
BOOL LoadOrderingFile(const CString& path, BOOL recognitionSetting, OrderingFile& out, LoadFailure& failure);
BOOL LoadPlacingFile(const CString& path, PlacingFile& out, LoadFailure& failure);

// The shuffle of ordering and placing: 2n random swaps, repeated while the
// items are still in file order (two or more items). Returns the index list
// (display position -> file index).
std::vector<int> ShuffleSwaps(std::vector<CString>& items);
// order[index[p]] = p.
std::vector<int> InvertIndex(const std::vector<int>& index);

// The count of words beginning with "_" (words split at blanks, tabs and
// line ends).
int CountGaps(const CString& text);

// The message text of a failure: interface text 4752, the section and key.
CString FailureText(const LoadFailure& failure);

}  // namespace exo
