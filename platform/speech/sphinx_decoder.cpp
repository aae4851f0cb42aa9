#include "platform/speech/sphinx_decoder.h"

#include <pocketsphinx.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kestrova::speech {

namespace {
ps_decoder_t* as_ps(void* p) { return static_cast<ps_decoder_t*>(p); }

bool exists(const std::string& path) {
    struct stat st;
    return !path.empty() && ::stat(path.c_str(), &st) == 0;
}

// Sum of acoustic scores over the best path; frames of the utterance.
int32 path_acoustic_score(ps_decoder_t* ps) {
    int32 total = 0;
    for (ps_seg_t* s = ps_seg_iter(ps); s; s = ps_seg_next(s)) {
        int32 ascr = 0, lscr = 0, lback = 0;
        ps_seg_prob(s, &ascr, &lscr, &lback);
        total += ascr;
    }
    return total;
}

const char* kMainSearch = "phrases";
const char* kLoopSearch = "phones";
}  // namespace

ModelPaths english_model() {
    std::string root = "/usr/share/pocketsphinx/model/en-us";
    if (const char* env = std::getenv("KESTROVA_ASR_MODEL"); env && *env) root = env;
    return ModelPaths{root + "/en-us", root + "/cmudict-en-us.dict", root + "/en-us-phone.lm.bin"};
}

bool model_installed(const ModelPaths& model) {
    return exists(model.hmm + "/mdef") && exists(model.dict) && exists(model.phone_lm);
}

SphinxDecoder::SphinxDecoder(const ModelPaths& model) {
    if (!model_installed(model)) {
        error_ = "speech model not installed: " + model.hmm;
        return;
    }
    // Fixed settings for reproducible results: no dithering, no noise
    // removal, no decoder VAD (our own finds the utterance), batch
    // normalisation over each whole utterance.
    std::vector<std::string> args = {"-hmm", model.hmm, "-dict", model.dict, "-samprate", "16000",
                                     "-dither", "no", "-remove_noise", "no", "-remove_silence", "no",
                                     "-cmn", "batch", "-allphone_ci", "yes", "-bestpath", "no",
                                     "-logfn", "/dev/null"};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    cmd_ln_t* config = cmd_ln_parse_r(nullptr, ps_args(), static_cast<int32>(argv.size()), argv.data(), TRUE);
    if (!config) {
        error_ = "decoder settings refused";
        return;
    }
    config_ = config;
    ps_decoder_t* ps = ps_init(config);
    if (!ps) {
        error_ = "decoder could not load the model";
        return;
    }
    ps_ = ps;
    const auto& phones = loop_phones();
    for (size_t i = 0; i < phones.size(); ++i) {
        std::string word = std::string(kLoopWordPrefix) + phones[i];
        ps_add_word(ps, word.c_str(), phones[i].c_str(), i + 1 == phones.size());
    }
    if (ps_set_allphone_file(ps, kLoopSearch, model.phone_lm.c_str()) < 0) error_ = "phone loop not loaded";
}

SphinxDecoder::~SphinxDecoder() {
    if (ps_) {
        // The library keeps the phone loop's last best path until the next
        // walk and never frees it with the decoder: walk an empty utterance
        // so that what it holds is nothing.
        ps_decoder_t* ps = as_ps(ps_);
        if (ps_set_search(ps, kLoopSearch) == 0 && ps_start_utt(ps) == 0) {
            ps_end_utt(ps);
            for (ps_seg_t* s = ps_seg_iter(ps); s; s = ps_seg_next(s)) {
            }
        }
        ps_free(ps);
    }
    if (config_) cmd_ln_free_r(static_cast<cmd_ln_t*>(config_));
}

bool SphinxDecoder::knows_word(const std::string& word) const {
    if (!ps_) return false;
    char* pron = ps_lookup_word(as_ps(ps_), word.c_str());
    bool known = pron != nullptr;
    std::free(pron);
    return known;
}

bool SphinxDecoder::add_pronunciations(const std::vector<std::pair<std::string, std::string>>& words) {
    if (!ps_) return false;
    for (size_t i = 0; i < words.size(); ++i) {
        if (ps_add_word(as_ps(ps_), words[i].first.c_str(), words[i].second.c_str(), i + 1 == words.size()) < 0) {
            error_ = "bad pronunciation for " + words[i].first;
            return false;
        }
    }
    return true;
}

bool SphinxDecoder::set_phrases(const std::vector<std::string>& transcripts, const LoopPenalties& loop) {
    grammar_ready_ = false;
    if (!ps_) return false;
    phrase_words_.clear();
    for (const auto& t : transcripts) {
        phrase_words_.push_back(dictionary_words(t));
        for (const auto& w : phrase_words_.back())
            if (!knows_word(w)) {
                error_ = "word not in the dictionary: " + w;
                return false;
            }
    }
    std::string text = phrase_fsg_text(phrase_words_, loop);
    if (text.empty()) {
        error_ = "no phrase to listen for";
        return false;
    }
    FILE* f = fmemopen(text.data(), text.size(), "r");
    if (!f) return false;
    ps_decoder_t* ps = as_ps(ps_);
    fsg_model_t* fsg = fsg_model_read(f, ps_get_logmath(ps), static_cast<float32>(cmd_ln_float32_r(
                                                                  static_cast<cmd_ln_t*>(config_), "-lw")));
    std::fclose(f);
    if (!fsg) {
        error_ = "grammar not built";
        return false;
    }
    int rc = ps_set_fsg(ps, kMainSearch, fsg);
    fsg_model_free(fsg);
    if (rc < 0) {
        error_ = "grammar refused";
        return false;
    }
    grammar_ready_ = true;
    return true;
}

Hypothesis SphinxDecoder::decode(const short* samples, size_t count) {
    Hypothesis h;
    if (!ps_ || !grammar_ready_ || count == 0) return h;
    ps_decoder_t* ps = as_ps(ps_);

    ps_set_search(ps, kMainSearch);
    ps_start_utt(ps);
    ps_process_raw(ps, samples, count, FALSE, TRUE);
    ps_end_utt(ps);
    int32 score = 0;
    const char* hyp = ps_get_hyp(ps, &score);
    h.frames = ps_get_n_frames(ps);
    if (!hyp || !*hyp) {
        h.rejected = true;
        return h;
    }
    std::string text = hyp;
    if (text.find(kLoopWordPrefix) != std::string::npos) {
        h.rejected = true;
        return h;
    }
    int32 path = path_acoustic_score(ps);
    // The hypothesis names words, not phrases: the phrase is the one whose
    // word sequence it is (fillers are not in the text).
    std::vector<std::string> said = dictionary_words(text);
    for (size_t i = 0; i < phrase_words_.size(); ++i)
        if (phrase_words_[i] == said) {
            h.phrase = static_cast<int>(i);
            break;
        }
    if (h.phrase < 0) {
        h.rejected = true;
        return h;
    }

    ps_set_search(ps, kLoopSearch);
    ps_start_utt(ps);
    ps_process_raw(ps, samples, count, FALSE, TRUE);
    ps_end_utt(ps);
    int32 reference = path_acoustic_score(ps);
    ps_set_search(ps, kMainSearch);
    int frames = h.frames > 0 ? h.frames : 1;
    h.goodness = static_cast<double>(path - reference) / frames;
    return h;
}

}  // namespace kestrova::speech
