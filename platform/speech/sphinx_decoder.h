#pragma once
// One PocketSphinx decoder for English: a grammar of expected phrases (with
// the rejecting phone loop) and a free context-independent phone loop used as
// the reference for scoring. Not thread-safe: each recognizer thread owns one.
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

struct Hypothesis {
    int phrase = -1;         // index into the phrases, -1 for none or the loop
    bool rejected = false;   // the phone loop won
    int frames = 0;          // 10 ms frames decoded
    double goodness = 0.0;   // (grammar path - free phone loop) acoustic score per frame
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
    // unknown word in error().
    bool set_phrases(const std::vector<std::string>& transcripts, const LoopPenalties& loop = {});

    // Decodes one whole utterance of 16 kHz samples with a fresh utterance
    // state each time, so the same samples always give the same answer.
    Hypothesis decode(const short* samples, size_t count);

private:
    std::string error_;
    void* config_ = nullptr;  // cmd_ln_t
    void* ps_ = nullptr;      // ps_decoder_t
    std::vector<std::vector<std::string>> phrase_words_;
    bool grammar_ready_ = false;
};

}  // namespace kestrova::speech
