#include "platform/speech/sphinx_decoder.h"

#include <pocketsphinx.h>
#include <sys/stat.h>

#include <algorithm>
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

const char* kMainSearch = "phrases";
const char* kAloneSearch = "alone";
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
    return set_phrases(transcripts, {}, loop);
}

bool SphinxDecoder::set_phrases(const std::vector<std::string>& transcripts,
                                const std::vector<std::string>& competitors, const LoopPenalties& loop) {
    grammar_ready_ = false;
    if (!ps_) return false;
    phrase_words_.clear();
    competitor_words_.clear();
    for (const auto& t : transcripts) {
        phrase_words_.push_back(dictionary_words(t));
        for (const auto& w : phrase_words_.back())
            if (!knows_word(w)) {
                error_ = "word not in the dictionary: " + w;
                return false;
            }
    }
    // A competitor with a word the dictionary lacks is left out: it only
    // sharpens the answer, the listening does not depend on it.
    for (const auto& t : competitors) {
        auto words = dictionary_words(t);
        if (words.empty() || !std::all_of(words.begin(), words.end(), [&](const std::string& w) { return knows_word(w); }))
            continue;
        competitor_words_.push_back(std::move(words));
    }
    if (!install_grammar(kMainSearch, phrase_fsg_text(phrase_words_, loop, competitor_words_))) return false;
    // The phrases without the competitors, searched when a competitor won.
    if (!competitor_words_.empty() && !install_grammar(kAloneSearch, phrase_fsg_text(phrase_words_, loop)))
        return false;
    ps_set_search(as_ps(ps_), kMainSearch);
    grammar_ready_ = true;
    return true;
}

bool SphinxDecoder::install_grammar(const char* name, std::string text) {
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
    int rc = ps_set_fsg(ps, name, fsg);
    fsg_model_free(fsg);
    if (rc < 0) {
        error_ = "grammar refused";
        return false;
    }
    return true;
}

// Runs one grammar search over the samples; the phrase it found (-1 for
// the loop or nothing), the competitor it found, the path's words.
SphinxDecoder::PathResult SphinxDecoder::search(const char* name, const short* samples, size_t count,
                                                bool with_competitors) {
    PathResult r;
    ps_decoder_t* ps = as_ps(ps_);
    ps_set_search(ps, name);
    ps_start_utt(ps);
    ps_process_raw(ps, samples, count, FALSE, TRUE);
    ps_end_utt(ps);
    int32 score = 0;
    const char* hyp = ps_get_hyp(ps, &score);
    r.frames = ps_get_n_frames(ps);
    if (!hyp || !*hyp) return r;
    std::string text = hyp;
    if (text.find(kLoopWordPrefix) != std::string::npos) return r;
    // The hypothesis names words, not phrases: the phrase is the one whose
    // word sequence it is (fillers are not in the text).
    std::vector<std::string> said = dictionary_words(text);
    for (size_t i = 0; i < phrase_words_.size() && r.phrase < 0; ++i)
        if (phrase_words_[i] == said) r.phrase = static_cast<int>(i);
    for (size_t i = 0; with_competitors && r.phrase < 0 && r.competitor < 0 && i < competitor_words_.size(); ++i)
        if (competitor_words_[i] == said) r.competitor = static_cast<int>(i);
    if (r.phrase < 0 && r.competitor < 0) return r;
    // The path's words with their frames; fillers (silence, breath) count
    // for the whole but belong to no word.
    const auto& expected = r.phrase >= 0 ? phrase_words_[static_cast<size_t>(r.phrase)]
                                         : competitor_words_[static_cast<size_t>(r.competitor)];
    for (ps_seg_t* s = ps_seg_iter(ps); s; s = ps_seg_next(s)) {
        int32 ascr = 0, lscr = 0, lback = 0;
        ps_seg_prob(s, &ascr, &lscr, &lback);
        r.path += ascr;
        const char* w = ps_seg_word(s);
        if (!w || r.words.size() >= expected.size()) continue;
        // Alternative pronunciations come back as "word(2)".
        std::string base = w;
        if (auto paren = base.find('('); paren != std::string::npos) base.resize(paren);
        if (base != expected[r.words.size()]) continue;
        WordFit fit;
        fit.word = base;
        ps_seg_frames(s, &fit.first_frame, &fit.last_frame);
        fit.path = ascr;
        r.words.push_back(std::move(fit));
    }
    if (r.words.size() != expected.size()) r.words.clear();  // segmentation not understood: whole score only
    return r;
}

Hypothesis SphinxDecoder::decode(const short* samples, size_t count) {
    Hypothesis h;
    if (!ps_ || !grammar_ready_ || count == 0) return h;
    ps_decoder_t* ps = as_ps(ps_);

    PathResult best = search(kMainSearch, samples, count, true);
    h.frames = best.frames;
    const int frames = h.frames > 0 ? h.frames : 1;
    if (best.phrase < 0 && !competitor_words_.empty()) {
        // The phrases are searched alone (with the loop) as well: the loop
        // decides as it did without competitors (beside them the search
        // may lose a phrase's path that alone beats the loop), and when a
        // competitor won, how much better it fits decides.
        PathResult alone = search(kAloneSearch, samples, count, false);
        if (best.competitor >= 0) {
            h.competitor = best.competitor;
            if (alone.phrase >= 0) h.margin = static_cast<double>(best.path - alone.path) / frames;
        }
        best = std::move(alone);
    }
    if (best.phrase < 0) {
        h.rejected = true;
        return h;
    }
    h.phrase = best.phrase;
    h.words = std::move(best.words);

    ps_set_search(ps, kLoopSearch);
    ps_start_utt(ps);
    ps_process_raw(ps, samples, count, FALSE, TRUE);
    ps_end_utt(ps);
    // The loop's phones do not end where the words do: a phone's score is
    // shared out over its frames.
    int32 reference = 0;
    for (ps_seg_t* s = ps_seg_iter(ps); s; s = ps_seg_next(s)) {
        int32 ascr = 0, lscr = 0, lback = 0;
        ps_seg_prob(s, &ascr, &lscr, &lback);
        reference += ascr;
        int sf = 0, ef = 0;
        ps_seg_frames(s, &sf, &ef);
        if (ef < sf) continue;
        const double per_frame = static_cast<double>(ascr) / (ef - sf + 1);
        for (auto& fit : h.words) {
            int lo = std::max(sf, fit.first_frame), hi = std::min(ef, fit.last_frame);
            if (hi >= lo) fit.reference += per_frame * (hi - lo + 1);
        }
    }
    ps_set_search(ps, kMainSearch);
    h.goodness = static_cast<double>(best.path - reference) / frames;
    return h;
}

}  // namespace kestrova::speech
