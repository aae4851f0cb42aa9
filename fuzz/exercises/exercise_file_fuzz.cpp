// Arbitrary bytes as an exercise file, loaded as types 1, 2 (mouse and
// voice) and 3: each load either refuses with a section and key or gives
// columns, parts and labels whose indices stay inside them. The loaders read
// the bytes in memory (the file's path only names it in their notes).
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "core/course/exercise_catalogue.h"
#include "exercises/exercise_files.h"
#include "platform/base/crt_rand.h"

namespace {

void check_permutation(const std::vector<int>& order, size_t n) {
    if (order.size() != n) __builtin_trap();
    std::vector<bool> seen(n, false);
    for (int p : order) {
        if (p < 0 || static_cast<size_t>(p) >= n || seen[static_cast<size_t>(p)]) __builtin_trap();
        seen[static_cast<size_t>(p)] = true;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const CString path = "C:\\Cours\\EXERCICE\\Type1.001";
    const ScopedIniBytes file(path, std::string_view(reinterpret_cast<const char*>(data), size));
    crt_srand(size);
    exo::LoadFailure failure;

    exo::AssociationFile pairs;
    if (exo::LoadAssociationFile(path, pairs, failure)) {
        const size_t n = pairs.left.size();
        if (n == 0 || n > exo::kMaxColumnMembers || pairs.right.size() != n) __builtin_trap();
        check_permutation(pairs.leftPartner, n);
        check_permutation(pairs.rightPartner, n);
    } else if (failure.key.IsEmpty()) {
        __builtin_trap();
    }
    for (BOOL voice : {FALSE, TRUE}) {
        exo::OrderingFile parts;
        if (exo::LoadOrderingFile(path, voice, parts, failure)) {
            if (parts.parts.empty() || parts.parts.size() > exo::kMaxParts) __builtin_trap();
            check_permutation(parts.order, parts.parts.size());
        }
    }
    exo::PlacingFile text;
    if (exo::LoadPlacingFile(path, text, failure)) {
        check_permutation(text.order, text.labels.size());
        if (text.gaps > static_cast<int>(text.labels.size())) __builtin_trap();
        for (int p : text.PlaceOrder())
            if (p < 0 || static_cast<size_t>(p) >= text.labels.size()) __builtin_trap();
    }
    return 0;
}
