/*
 * Prepares the text a decoder listens with. Sentences are reduced to plain words, likely wrong
 * answers are picked from the rest of a vocabulary, and the word lists become a finite-state
 * grammar. Beside the sentences, that grammar holds a loop of single phones that can absorb other
 * speech.
 */
#include "platform/speech/phrase_grammar.h"

#include <algorithm>
#include <cstdio>
#include <set>

namespace kestrova::speech {

const std::vector<std::string>& loop_phones() {
    static const std::vector<std::string> phones = {
        "AA", "AE", "AH", "AO", "AW", "AY", "B",  "CH", "D",  "DH", "EH", "ER", "EY",
        "F",  "G",  "HH", "IH", "IY", "JH", "K",  "L",  "M",  "N",  "NG", "OW", "OY",
        "P",  "R",  "S",  "SH", "T",  "TH", "UH", "UW", "V",  "W",  "Y",  "Z",  "ZH"};
    return phones;
}

std::vector<std::string> dictionary_words(std::string_view transcript) {
    std::vector<std::string> words;
    std::string word;
    // Apostrophes count inside a word but not at its edges: "Don't 'stop'" gives don't and stop. A
    // hyphen splits, so "twenty-one" gives two words.
    auto flush = [&] {
        while (!word.empty() && word.back() == '\'') word.pop_back();
        if (!word.empty()) words.push_back(word);
        word.clear();
    };
    for (char ch : transcript) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
        bool letter = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (letter || (c == '\'' && !word.empty()))
            word.push_back(static_cast<char>(c));
        else
            flush();
    }
    flush();
    return words;
}

namespace {
std::string transition(int from, int to, double p, const std::string& word) {
    char line[64];
    std::snprintf(line, sizeof line, "TRANSITION %d %d %.6g", from, to, p);
    std::string out = line;
    // With no word the transition consumes no speech, which the loop's exit relies on.
    if (!word.empty()) out += " " + word;
    return out + "\n";
}
}  // namespace

std::string phrase_fsg_text(const std::vector<std::vector<std::string>>& phrases, const LoopPenalties& loop,
                            const std::vector<std::vector<std::string>>& competitors) {
    size_t used = 0;
    // Empty phrases get no path and must not dilute the others: with an entry of 0.1, two usable
    // phrases start at 0.45 each.
    for (const auto& p : phrases) used += p.empty() ? 0 : 1;
    if (used == 0) return {};
    const auto& phones = loop_phones();
    // States: 0 start, 1 final, then one per inner word boundary, then the loop.
    std::string body;
    int next_state = 2;
    const double phrase_p = (1.0 - loop.entry) / static_cast<double>(used);
    auto add_path = [&](const std::vector<std::string>& words) {
        int from = 0;
        for (size_t i = 0; i < words.size(); ++i) {
            // The last word goes to the shared final state, the others to fresh ones. For "good
            // day" alone the path is 0, 2, 1; the loop becomes state 3 and NUM_STATES 4.
            int to = i + 1 == words.size() ? 1 : next_state++;
            body += transition(from, to, i == 0 ? phrase_p : 1.0, words[i]);
            from = to;
        }
    };
    for (const auto& words : phrases) add_path(words);
    for (const auto& words : competitors) add_path(words);
    const int loop_state = next_state++;
    const double n = static_cast<double>(phones.size());
    // The entry probability is split evenly over the 39 phones: 0.39 gives 0.01 each.
    for (const auto& ph : phones) body += transition(0, loop_state, loop.entry / n, std::string(kLoopWordPrefix) + ph);
    for (const auto& ph : phones)
        body += transition(loop_state, loop_state, loop.per_phone / n, std::string(kLoopWordPrefix) + ph);
    // Staying and leaving add up to 1 in the loop state.
    body += transition(loop_state, 1, 1.0 - loop.per_phone, "");
    return "FSG_BEGIN phrases\nNUM_STATES " + std::to_string(next_state) +
           "\nSTART_STATE 0\nFINAL_STATE 1\n" + body + "FSG_END\n";
}

std::vector<std::string> choose_competitors(const std::vector<std::string>& expected,
                                            const std::vector<std::string>& vocabulary, size_t limit) {
    std::set<std::vector<std::string>> taken;
    std::set<std::string> expected_words;
    for (const auto& e : expected) {
        auto w = dictionary_words(e);
        expected_words.insert(w.begin(), w.end());
        // Sentences are compared as word lists, so an expected "Yes." also keeps "yes" out of the
        // competitors.
        taken.insert(std::move(w));
    }
    struct Candidate {
        size_t shared;
        size_t order;
    };
    std::vector<Candidate> candidates;
    for (size_t i = 0; i < vocabulary.size(); ++i) {
        auto w = dictionary_words(vocabulary[i]);
        if (w.empty()) continue;
        std::set<std::string> distinct(w.begin(), w.end());
        size_t shared = 0;
        for (const auto& x : distinct) shared += expected_words.count(x);
        candidates.push_back({shared, i});
    }
    // Stable, so sentences with equal scores keep their vocabulary order.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const Candidate& a, const Candidate& b) { return a.shared > b.shared; });
    std::vector<std::string> out;
    for (const auto& c : candidates) {
        if (out.size() >= limit) break;
        if (taken.insert(dictionary_words(vocabulary[c.order])).second) out.push_back(vocabulary[c.order]);
    }
    return out;
}

}  // namespace kestrova::speech
