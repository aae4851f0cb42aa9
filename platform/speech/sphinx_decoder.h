#pragma once
// One PocketSphinx decoder for English: a grammar of expected phrases (with
// the rejecting phone loop) and a free context-independent phone loop used as
// the reference for scoring. Not thread-safe: each recognizer thread owns one.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/speech/phrase_grammar.h"

namespace kestrova::speech {

struct ModelPaths {
    std::string hmm;       // acoustic model folder (16 kHz)
    std::string dict;      // pronunciation dictionary
    std::string phone_lm;  // phone language model of the reference loop
};
// The Debian en-US model (pocketsphinx-en-us), or the folder named by
// $KESTROVA_ASR_MODEL holding the same file names.
ModelPaths english_model();
bool model_installed(const ModelPaths& model);

// One word of the winning phrase: its frames on the best path, its
// acoustic score there and the free phone loop's over the same frames.
struct WordFit {
    std::string word;
    int first_frame = 0;
    int last_frame = 0;  // inclusive
    double path = 0.0;
    double reference = 0.0;
    int frames() const { return last_frame - first_frame + 1; }
    double goodness() const { return (path - reference) / (frames() > 0 ? frames() : 1); }
};

struct Hypothesis {
    int phrase = -1;         // index into the phrases, -1 for none or the loop
    bool rejected = false;   // the phone loop won (alone or beside a competitor)
    int competitor = -1;     // index into the competitors when one fitted best
    double margin = 0.0;     // by how much (acoustic score per frame) over the phrase
    int frames = 0;          // 10 ms frames decoded
    double goodness = 0.0;   // (grammar path - free phone loop) acoustic score per frame
    std::vector<WordFit> words;  // the winning phrase's words, in order
};

class SphinxDecoder {
public:
    explicit SphinxDecoder(const ModelPaths& model);
    ~SphinxDecoder();
    SphinxDecoder(const SphinxDecoder&) = delete;
    SphinxDecoder& operator=(const SphinxDecoder&) = delete;

    bool ok() const { return ps_ != nullptr; }
    const std::string& error() const { return error_; }

    // Words missing from the dictionary, "word PH ON ES" each.
    bool add_pronunciations(const std::vector<std::pair<std::string, std::string>>& words);
    bool knows_word(const std::string& word) const;
    // Makes the phrases (transcripts) the grammar; FALSE names the first
    // unknown word in error(). Competitors are other sentences the learner
    // may say instead (the rest of the vocabulary): when one of them fits
    // best, the phrase is scored alone too and the competitor's margin
    // over it is given.
    bool set_phrases(const std::vector<std::string>& transcripts, const LoopPenalties& loop = {});
    bool set_phrases(const std::vector<std::string>& transcripts, const std::vector<std::string>& competitors,
                     const LoopPenalties& loop = {});

    // Decodes one whole utterance of 16 kHz samples with a fresh utterance
    // state each time, so the same samples always give the same answer.
    Hypothesis decode(const short* samples, size_t count);

private:
    struct PathResult {
        int phrase = -1;
        int competitor = -1;
        int frames = 0;
        int32_t path = 0;  // acoustic score of the whole best path
        std::vector<WordFit> words;
    };
    PathResult search(const char* name, const short* samples, size_t count, bool with_competitors);
    bool install_grammar(const char* name, std::string text);

    std::string error_;
    void* config_ = nullptr;  // cmd_ln_t
    void* ps_ = nullptr;      // ps_decoder_t
    std::vector<std::vector<std::string>> phrase_words_;
    std::vector<std::vector<std::string>> competitor_words_;
    bool grammar_ready_ = false;
};

}  // namespace kestrova::speech
