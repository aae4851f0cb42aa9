/*
 * Turns blocks of 16-bit samples into speech status, error and result messages for a window.
 * Callers hand blocks to take(), which queues them under mutex_; the listening thread in run()
 * pops them and, with the lock released, has handle_block() either play the script or resample,
 * find the speech and decode it. Results go out through post_results(). A listening needs arm()
 * before start(), and begin_utterance() comes before arm() because it disarms. start() and stop()
 * raise generation_, which is how a late answer is recognized and dropped.
 */
#include "platform/speech/recognizer.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <mutex>

#include "platform/base/clock.h"
#include "platform/speech/resampler.h"
#include "platform/speech/score_scale.h"
#include "platform/speech/scripted_engine.h"
#include "platform/speech/signal_level.h"
#include "platform/speech/sphinx_decoder.h"
#include "platform/speech/voice_activity.h"
#include "platform/ui/message.h"

namespace kestrova::speech {

namespace {
constexpr uint32_t kDefaultRate = 11025;
constexpr uint32_t kModelRate = 16000;

std::mutex g_hold_lock;
std::condition_variable g_hold_changed;
bool g_hold_decodes = false;
std::atomic<bool> g_hold_hearing{false};
std::atomic<bool> g_paced{false};
// Turns now open, counted so that they may overlap; paced hearing waits while this is zero.
std::atomic<int> g_turns{0};

// The five-minute limit lets the thread go on even if the hold is never released.
void await_decodes_let_go() {
    clock::settle_thread();
    std::unique_lock lock(g_hold_lock);
    g_hold_changed.wait_for(lock, std::chrono::minutes(5), [] { return !g_hold_decodes; });
}
}  // namespace

void hold_hearing(bool on) { g_hold_hearing = on; }
bool hearing_held() { return g_hold_hearing; }

void pace_hearing(bool on) { g_paced = on; }
bool hearing_paced() { return g_paced; }
HearingTurn::HearingTurn() { ++g_turns; }
HearingTurn::~HearingTurn() { --g_turns; }

bool decodes_held() {
    std::lock_guard lock(g_hold_lock);
    return g_hold_decodes;
}

// The flag changes under the lock the waiter tests it with, so the change cannot slip in between
// its test and its sleep.
void hold_decodes(bool on) {
    {
        std::lock_guard lock(g_hold_lock);
        g_hold_decodes = on;
    }
    g_hold_changed.notify_all();
}

// Used without mutex_: it belongs to the listening thread, and the speculative task touches only
// the decoder in it.
struct Recognizer::Worker {
    std::unique_ptr<SphinxDecoder> decoder;
    VoiceActivity vad;
    std::unique_ptr<Resampler> resampler;
    uint32_t input_rate = kDefaultRate;
    std::vector<int16_t> converted;
    // Scripted listening: samples heard since the start and what was posted.
    uint64_t scripted_samples = 0;
    bool scripted_speech = false;
    bool scripted_ended = false;
    bool scripted_done = false;
    std::optional<ScriptedOutcome> outcome;
    std::vector<Phrase> grammar_phrases;
    std::vector<std::string> grammar_competitors;
    // The decode of the cut as it stands once the speech has settled, begun
    // while the trailing silence runs out; used when the final cut is the
    // same. Declared last: it must finish before the decoder goes.
    std::vector<int16_t> speculative_cut;
    std::future<Decoded> speculation;
    // Waits for a running decode and throws its answer away, which leaves the decoder free. Does
    // nothing when none was begun.
    void settle() {
        if (speculation.valid()) speculation.wait();
        speculation = {};
    }
};

Recognizer::Recognizer(AsrHandle handle, HWND hwnd, bool use_model,
                       std::vector<std::pair<std::string, std::string>> extra)
    : handle_(handle), use_model_(use_model), hwnd_(hwnd), worker_(std::make_unique<Worker>()),
      extra_words_(std::move(extra)) {
    params_[kParamAcceptance] = 30;
    params_[kParamTsCount] = 500;
    params_[kParamNoiseFloor] = 0;
    // Started last, since run() reads the members and parameters set above.
    thread_ = std::thread([this] { run(); });
}

// The join comes before settle() because the listening thread is what begins speculations: after
// it no new one can appear. A decode in hand is waited for, not broken off.
Recognizer::~Recognizer() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
    }
    wake_.notify_all();
    thread_.join();
    worker_->settle();  // a decode begun while the silence ran out
}

DWORD Recognizer::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

void Recognizer::set_parameter(DWORD id, DWORD value) {
    std::lock_guard lock(mutex_);
    params_[id] = value;
}

// The three counters come from their own fields, so a value set under one of those ids does not
// show here. An id that was never set reads 0.
DWORD Recognizer::parameter(DWORD id) const {
    std::lock_guard lock(mutex_);
    switch (id) {
    case kParamSamplesHeard: return heard_;
    case kParamSpeechBeganAt: return began_at_;
    case kParamSpeechEndedAt: return ended_at_;
    default: break;
    }
    auto it = params_.find(id);
    return it == params_.end() ? 0 : it->second;
}

// A listening already begun keeps its phrases: the thread works on copies made when it meets the
// start marker.
void Recognizer::set_phrases(std::vector<Phrase> phrases, std::vector<std::string> competitors) {
    std::lock_guard lock(mutex_);
    phrases_ = std::move(phrases);
    competitors_ = std::move(competitors);
}

// Passing through the lock makes sure that a thread which has just found no turn open is already
// asleep, so the notify is not lost between its test and its wait.
void Recognizer::nudge() {
    { std::lock_guard lock(mutex_); }
    wake_.notify_all();
}

// in_hand_ is set under the same lock that pops the block, so a block of samples cannot drop out
// of the sum in between. A speculative decode is not counted.
size_t Recognizer::pending() const {
    std::lock_guard lock(mutex_);
    return queue_.size() + in_hand_;
}

int16_t Recognizer::level() const {
    std::lock_guard lock(mutex_);
    return level_;
}

DWORD Recognizer::begin_utterance(uint32_t input_rate) {
    if (input_rate < 8000 || input_rate > 48000) return kErrBadArgument;
    std::lock_guard lock(mutex_);
    input_rate_ = input_rate;
    if (state_ != kStateIdle && state_ != kStateMeasuring && state_ != kStateResults) return kErrWrongState;
    armed_ = false;
    return kErrNone;
}

// Mode 2 stops hearing after one result; mode 3 goes back to listening with the next samples.
DWORD Recognizer::arm(DWORD mode) {
    if (mode != 2 && mode != 3) return kErrBadArgument;
    std::lock_guard lock(mutex_);
    mode_ = mode;
    armed_ = true;
    return kErrNone;
}

// Leaves armed_ set, so another start() works without arm() until stop() or begin_utterance()
// clears it. A null window keeps the one already known.
DWORD Recognizer::start(HWND hwnd) {
    std::lock_guard lock(mutex_);
    if (!armed_) return kErrWrongState;
    // A scripted vocabulary of open names may listen before any restriction.
    if (phrases_.empty() && !is_scripted()) return kErrWrongState;
    if (hwnd) hwnd_ = hwnd;
    // From here on, a decode begun in the previous listening fails the generation test in
    // post_results().
    ++generation_;
    queue_.clear();
    queue_.push_back({});  // an empty block tells the thread to start afresh
    heard_ = began_at_ = ended_at_ = 0;
    listening_ = true;
    state_ = kStateListening;
    wake_.notify_all();
    return kErrNone;
}

DWORD Recognizer::take(const int16_t* samples, size_t count) {
    if (!samples && count) return kErrBadArgument;
    std::lock_guard lock(mutex_);
    // Measured before the listening test, so the level also follows the input while nothing is
    // listened for.
    if (count) level_ = static_cast<int16_t>(block_level(samples, count));
    if (!listening_) return kErrNone;
    if (state_ == kStateResults) {
        if (mode_ == 2) return kErrNone;  // one utterance: later samples are ignored
        state_ = kStateListening;
    }
    queue_.emplace_back(samples, samples + count);
    wake_.notify_all();
    return kErrNone;
}

// Returns without waiting for a decode in progress; the raised generation makes its answer fall
// away later.
DWORD Recognizer::stop() {
    std::lock_guard lock(mutex_);
    ++generation_;
    queue_.clear();
    listening_ = false;
    armed_ = false;
    state_ = kStateIdle;
    return kErrNone;
}

// Ends measuring only. A listening in progress goes on, and stop() is what ends it.
DWORD Recognizer::end_utterance() {
    std::lock_guard lock(mutex_);
    if (state_ == kStateMeasuring) state_ = kStateIdle;
    listening_ = listening_ && state_ != kStateIdle;
    return kErrNone;
}

DWORD Recognizer::begin_measuring() {
    std::lock_guard lock(mutex_);
    if (state_ != kStateIdle) return kErrWrongState;
    state_ = kStateMeasuring;
    return kErrNone;
}

// Call with mutex_ held, which guards hwnd_. PostMessageA queues the message and returns without
// waiting for the window to handle it, so holding the lock here cannot deadlock with a handler
// that calls back in.
void Recognizer::post(UINT msg, WPARAM w, LPARAM l) {
    if (hwnd_) PostMessageA(hwnd_, msg, w, l);
}

// Holds the lock except in the waits, the model load and handle_block(), so take() can go on
// queueing during the slow work.
void Recognizer::run() {
    Worker& wk = *worker_;
    // The model is loaded at the first listening, not with the recognizer:
    // a run that never listens never pays for it (its time, its memory, its
    // freeing at the close), and the samples heard meanwhile wait in the
    // queue.
    bool model_loaded = !use_model_ || is_scripted();
    std::unique_lock lock(mutex_);
    for (;;) {
        clock::settle_thread();
        wake_.wait(lock, [&] { return quit_ || !queue_.empty(); });
        const auto held_since = std::chrono::steady_clock::now();
        // Polls in short waits because hold_hearing() changes an atomic without notifying wake_.
        // Each wait releases the lock, so samples still queue up, and after five minutes the hold
        // is ignored.
        while (g_hold_hearing && !quit_ && std::chrono::steady_clock::now() - held_since < std::chrono::minutes(5))
            wake_.wait_for(lock, std::chrono::milliseconds(5));
        // Paced: what was handed waits for the next turn (nudge wakes it).
        while (g_paced && g_turns == 0 && !quit_) {
            clock::settle_thread();
            wake_.wait_for(lock, std::chrono::milliseconds(100));
        }
        if (quit_) return;
        // The lock was let go while the hearing was held: a stop may have
        // emptied the queue meanwhile.
        if (queue_.empty()) continue;
        std::vector<int16_t> block = std::move(queue_.front());
        queue_.pop_front();
        // An empty block is the marker from start(), so the model is loaded before the first
        // samples behind it are popped.
        if (block.empty() && !model_loaded) {
            model_loaded = true;
            in_hand_ = 1;  // still being heard: the samples must wait for it
            lock.unlock();
            wk.decoder = std::make_unique<SphinxDecoder>(english_model());
            if (wk.decoder->ok() && !extra_words_.empty()) wk.decoder->add_pronunciations(extra_words_);
            lock.lock();
            in_hand_ = 0;
            if (quit_) return;
        }
        if (block.empty()) {
            // A new listening: settings and phrases as they are now.
            wk.vad.reset(static_cast<int32_t>(params_[kParamNoiseFloor]), params_[kParamTsCount]);
            wk.input_rate = input_rate_;
            wk.resampler = std::make_unique<Resampler>(wk.input_rate, kModelRate);
            wk.scripted_samples = 0;
            wk.scripted_speech = wk.scripted_ended = wk.scripted_done = false;
            wk.outcome.reset();
            // Waiting with mutex_ held is possible because decode_cut() does not take that lock.
            // The old decode must end here, before the new listening uses the decoder.
            wk.settle();
            wk.grammar_phrases = phrases_;
            wk.grammar_competitors = competitors_;
            continue;
        }
        in_hand_ = 1;
        // Counted at the input rate and before the block is examined, so began_at_ and ended_at_
        // fall on block ends: with blocks of 1024 samples, speech found in the third gives 3072.
        heard_ += static_cast<DWORD>(block.size());
        lock.unlock();
        handle_block(block);
        lock.lock();
        in_hand_ = 0;
    }
}

void Recognizer::handle_block(std::vector<int16_t>& block) {
    Worker& wk = *worker_;
    // For work done without the lock: tells whether the listening it began in is still the one
    // going on.
    auto still_current = [&](uint64_t gen) {
        std::lock_guard lock(mutex_);
        return gen == generation_ && listening_;
    };
    uint64_t gen;
    {
        std::lock_guard lock(mutex_);
        gen = generation_;
    }
    if (is_scripted()) {
        if (wk.scripted_done) return;
        if (!wk.outcome) wk.outcome = next_scripted_outcome();
        // A silence outcome stays in place until the next start, so later outcomes wait behind it.
        // With no outcome at hand the samples are not counted either.
        if (!wk.outcome || wk.outcome->kind == ScriptedOutcome::Kind::silence) return;
        wk.scripted_samples += block.size();
        // Script time comes from samples, not from a clock: 11025 samples at 11025 Hz make 1000
        // ms, however fast they arrive. The count runs on after a result, so in mode 3 an outcome
        // taken up at 3000 ms with speech_after_ms of 500 begins its speech at once.
        uint64_t ms = wk.scripted_samples * 1000 / wk.input_rate;
        if (!wk.scripted_speech && ms >= wk.outcome->speech_after_ms) {
            wk.scripted_speech = true;
            std::lock_guard lock(mutex_);
            if (gen != generation_) return;
            state_ = kStateSpeech;
            began_at_ = heard_;
            ended_at_ = 0;
            post(kAsrmStatus, handle_, kStatusSpeechBegins);
        }
        // The three steps are separate tests, not alternatives, so one long block can begin the
        // speech, end it and deliver the result.
        if (wk.scripted_speech && ms >= wk.outcome->result_after_ms && !wk.scripted_ended) {
            wk.scripted_ended = true;
            std::lock_guard lock(mutex_);
            if (gen != generation_) return;
            ended_at_ = heard_;
            post(kAsrmStatus, handle_, kStatusSpeechEnds);
        }
        if (wk.scripted_ended && ms >= uint64_t{wk.outcome->result_after_ms} + wk.outcome->decode_ms) {
            wk.scripted_ended = false;
            ScriptedOutcome o = *wk.outcome;
            wk.outcome.reset();
            wk.scripted_speech = false;
            if (!still_current(gen)) return;
            switch (o.kind) {
            case ScriptedOutcome::Kind::error: {
                std::lock_guard lock(mutex_);
                state_ = kStateIdle;
                listening_ = false;
                post(kAsrmError, handle_, static_cast<LPARAM>(MAKELONG(0, o.error)));
                wk.scripted_done = true;
                return;
            }
            case ScriptedOutcome::Kind::reject: post_results(gen, {}, true); break;
            // Posts the results but leaves the state word as it was, so it does not reach
            // kStateResults.
            case ScriptedOutcome::Kind::stuck: post_results(gen, o.results, false); break;
            default: post_results(gen, o.results, true); break;
            }
            std::lock_guard lock(mutex_);
            if (mode_ == 2) wk.scripted_done = true;
        }
        return;
    }
    wk.converted.clear();
    if (wk.resampler) wk.resampler->push(block.data(), block.size(), wk.converted);
    size_t at = 0;
    // One block can hold several events, so the detector is fed the rest after each. The lock is
    // taken anew every time, and a stop or a new start in between abandons the remainder.
    while (at < wk.converted.size()) {
        size_t used = 0;
        auto event = wk.vad.feed(wk.converted.data() + at, wk.converted.size() - at, &used);
        at += used;
        std::unique_lock lock(mutex_);
        if (gen != generation_ || !listening_) return;
        if (state_ == kStateResults && mode_ == 2) return;
        switch (event) {
        case VoiceActivity::Event::begins:
            state_ = kStateSpeech;
            began_at_ = heard_;
            ended_at_ = 0;
            post(kAsrmStatus, handle_, kStatusSpeechBegins);
            break;
        case VoiceActivity::Event::dropped:
            state_ = kStateListening;
            post(kAsrmStatus, handle_, kStatusReset);
            break;
        case VoiceActivity::Event::settles:
            speculate();
            break;
        case VoiceActivity::Event::ends: {
            state_ = kStateDecoding;
            ended_at_ = heard_;
            post(kAsrmStatus, handle_, kStatusSpeechEnds);
            // finish_utterance() and post_results() lock mutex_ themselves, and a std::mutex
            // cannot be locked twice by one thread. Letting go also keeps callers from waiting out
            // the decode.
            lock.unlock();
            finish_utterance(gen, wk.vad.utterance());
            break;
        }
        case VoiceActivity::Event::none: break;
        }
    }
}

// Rebuilds the decoder's grammar only when the phrases or competitors differ from the last ones.
// Takes all it needs as arguments and does not lock mutex_, so it can run on the speculative task.
Recognizer::Decoded Recognizer::decode_cut(const std::vector<int16_t>& cut16k, const std::vector<Phrase>& phrases,
                                           const std::vector<std::string>& competitors) {
    Worker& wk = *worker_;
    Decoded d;
    std::vector<std::string> transcripts;
    std::string key;
    for (const auto& p : phrases) {
        transcripts.push_back(p.transcript);
        key += p.transcript + '\n';
    }
    // Keeps the two lists apart: phrases yes and no with competitor maybe give a different key
    // from phrases yes, no and maybe without competitors.
    key += '\x01';
    for (const auto& c : competitors) key += c + '\n';
    bool ready = key == grammar_key_ || wk.decoder->set_phrases(transcripts, competitors);
    if (!ready) {
        // Forgetting the key makes the next decode try set_phrases() again, even with the same
        // lists.
        grammar_key_.clear();
        d.bad_grammar = true;
        return d;
    }
    grammar_key_ = key;
    Hypothesis h = wk.decoder->decode(reinterpret_cast<const short*>(cut16k.data()), cut16k.size());
    // A rejection, a better competitor or an index outside the list leaves the results empty,
    // which the window receives as a result block with count 0.
    if (!h.rejected && !competitor_beats_phrase(h) && h.phrase >= 0 && static_cast<size_t>(h.phrase) < phrases.size())
        d.results.emplace_back(phrases[static_cast<size_t>(h.phrase)].name, goodness_to_score(utterance_goodness(h)));
    return d;
}

void Recognizer::speculate() {
    Worker& wk = *worker_;
    if (!wk.decoder || !wk.decoder->ok()) return;
    // An earlier speculation may still be using the decoder and grammar_key_, so it must end
    // before another begins.
    wk.settle();
    wk.speculative_cut = wk.vad.settled_cut();
    // The cut and lists are captured as copies, so the listening thread can change its own while
    // the task runs.
    wk.speculation = std::async(std::launch::async, [this, cut = wk.speculative_cut, phrases = wk.grammar_phrases,
                                                           competitors = wk.grammar_competitors] {
        return decode_cut(cut, phrases, competitors);
    });
}

// Without a working decoder the utterance still ends in an empty result, so the state does not
// stay at decoding.
void Recognizer::finish_utterance(uint64_t gen, const std::vector<int16_t>& utterance16k) {
    await_decodes_let_go();
    Worker& wk = *worker_;
    Decoded d;
    if (wk.decoder && wk.decoder->ok()) {
        // The same samples give the same answer, so a speculation on the
        // same cut is the answer; otherwise speech came back after it.
        bool same = wk.speculation.valid() && wk.speculative_cut == utterance16k;
        if (same) {
            d = wk.speculation.get();
        } else {
            wk.settle();
            d = decode_cut(utterance16k, wk.grammar_phrases, wk.grammar_competitors);
        }
        // The error goes out first and the empty result follows it.
        if (d.bad_grammar) {
            std::lock_guard lock(mutex_);
            if (gen == generation_) post(kAsrmError, handle_, static_cast<LPARAM>(MAKELONG(0, kErrBadGrammar)));
        }
    }
    post_results(gen, std::move(d.results), true);
}

void Recognizer::post_results(uint64_t gen, std::vector<std::pair<std::string, WORD>> results,
                              bool reach_results_state) {
    std::lock_guard lock(mutex_);
    // A decode outlives the listening it began in when that listening is
    // stopped meanwhile: its answer is no answer to the next one.
    if (!listening_ || gen != generation_) return;
    // The message carries a pointer into blocks_, so a block must be read before the second result
    // after it overwrites it, and not after the recognizer is gone.
    Block& b = blocks_[next_block_];
    next_block_ ^= 1;
    b.texts.clear();
    b.scores.clear();
    for (auto& [name, score] : results) {
        b.texts += name;
        b.texts.push_back('\0');
        b.scores.push_back(score);
    }
    // The texts end with an extra NUL and the scores with an extra 0: one result yes at 7000 gives
    // "yes\0\0", {7000, 0} and count 1.
    b.texts.push_back('\0');
    b.scores.push_back(0);
    // The pointers are taken after the last push_back, since growing the buffers could move them.
    b.block = AsrResultBlock{static_cast<WORD>(results.size()), b.texts.data(), b.scores.data()};
    // The state says "results" before the message is on its way.
    if (reach_results_state) state_ = kStateResults;
    // One utterance was asked for, so samples still queued behind it are dropped.
    if (mode_ == 2) queue_.clear();
    post(kAsrmResults, handle_, reinterpret_cast<LPARAM>(&b.block));
}

}  // namespace kestrova::speech
