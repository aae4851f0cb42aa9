#pragma once
// One recognizer: its state word, parameters and the listening thread that
// cuts utterances out of the samples handed to it, decodes them (or plays
// the script) and posts the messages. Inside the engine only. The decode
// starts when the speech has settled, on a task of its own, and its answer
// is posted when the trailing silence has run out.
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/speech/asr_api.h"
#include "platform/speech/asr_database.h"
#include "platform/ui/ui_types.h"

namespace kestrova::speech {

class Recognizer {
public:
    Recognizer(AsrHandle handle, HWND hwnd, bool use_model, std::vector<std::pair<std::string, std::string>> extra);
    ~Recognizer();

    DWORD state() const;
    void set_parameter(DWORD id, DWORD value);
    DWORD parameter(DWORD id) const;

    // What the next start listens for (names and transcripts), and the
    // sentences a learner may say instead (transcripts, never a result).
    void set_phrases(std::vector<Phrase> phrases, std::vector<std::string> competitors = {});
    DWORD begin_utterance(uint32_t input_rate);
    DWORD arm(DWORD mode);
    DWORD start(HWND hwnd);
    DWORD take(const int16_t* samples, size_t count);
    DWORD stop();
    DWORD end_utterance();
    DWORD begin_measuring();
    int16_t level() const;
    // Blocks queued and the one being heard.
    size_t pending() const;
    // Looks at its queue again (a turn to hear has begun).
    void nudge();

private:
    void run();
    void handle_block(std::vector<int16_t>& block);
    struct Decoded {
        std::vector<std::pair<std::string, WORD>> results;
        bool bad_grammar = false;
    };
    // Runs on the listening thread or, while it only cuts, on the one
    // speculative task: never two at once (one decoder).
    Decoded decode_cut(const std::vector<int16_t>& cut16k, const std::vector<Phrase>& phrases,
                       const std::vector<std::string>& competitors);
    void speculate();
    // `gen`: the listening the samples were heard in; a later one hears
    // nothing of them.
    void finish_utterance(uint64_t gen, const std::vector<int16_t>& utterance16k);
    void post_results(uint64_t gen, std::vector<std::pair<std::string, WORD>> results, bool reach_results_state);
    void post(UINT msg, WPARAM w, LPARAM l);

    const AsrHandle handle_;
    const bool use_model_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::vector<int16_t>> queue_;
    std::map<DWORD, DWORD> params_;
    std::vector<Phrase> phrases_;
    std::vector<std::string> competitors_;
    std::string grammar_key_;
    HWND hwnd_ = nullptr;
    DWORD state_ = kStateIdle;
    DWORD mode_ = 2;
    uint32_t input_rate_ = 11025;
    bool armed_ = false;
    bool listening_ = false;
    bool quit_ = false;
    size_t in_hand_ = 0;       // a block taken from the queue and not yet heard
    uint64_t generation_ = 0;  // bumped by every start and stop: stale work is dropped
    int16_t level_ = -7200;
    // Samples of this listening heard, and how many when speech last began
    // and ended (the read-only parameters).
    DWORD heard_ = 0;
    DWORD began_at_ = 0;
    DWORD ended_at_ = 0;
    // Result blocks alternate so one being read survives the next result.
    struct Block {
        std::string texts;
        std::vector<WORD> scores;
        AsrResultBlock block{};
    } blocks_[2];
    int next_block_ = 0;

    struct Worker;
    std::unique_ptr<Worker> worker_;  // thread-only state (decoder, VAD, resampler)
    std::vector<std::pair<std::string, std::string>> extra_words_;
    std::thread thread_;
};

}  // namespace kestrova::speech
