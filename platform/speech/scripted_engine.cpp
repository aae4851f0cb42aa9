/*
 * Stands in for real recognition with prepared outcomes and failures. Callers queue them in
 * advance; the recognizer takes outcomes one by one, while scripted_call() logs ordinals and
 * answers with queued failures. One mutex guards the queues, the log and the heard samples, and
 * the on/off switch is a separate atomic.
 */
#include "platform/speech/scripted_engine.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

namespace kestrova::speech {

namespace {
struct Script {
    std::mutex mutex;
    std::deque<ScriptedOutcome> outcomes;
    std::deque<ScriptedFailure> failures;
    std::vector<WORD> log;
    std::vector<int16_t> heard;
};
Script& script() {
    static Script s;
    return s;
}
std::atomic<int> g_forced{-1};  // -1: follow the environment
}  // namespace

// Overrides the environment from then on, in both directions; nothing here sets it back to -1.
void set_scripted(bool on) { g_forced = on ? 1 : 0; }

bool is_scripted() {
    int f = g_forced.load();
    if (f >= 0) return f == 1;
    const char* env = std::getenv("KESTROVA_ASR");
    return env && std::strcmp(env, "scripted") == 0;
}

void script_outcome(ScriptedOutcome outcome) {
    std::lock_guard lock(script().mutex);
    script().outcomes.push_back(std::move(outcome));
}

void script_failure(ScriptedFailure failure) {
    std::lock_guard lock(script().mutex);
    script().failures.push_back(failure);
}

void clear_script() {
    std::lock_guard lock(script().mutex);
    script().outcomes.clear();
    script().failures.clear();
    script().log.clear();
    script().heard.clear();
}

// Returns a copy made under the lock, so later calls do not disturb it.
std::vector<WORD> scripted_call_log() {
    std::lock_guard lock(script().mutex);
    return script().log;
}

std::vector<int16_t> scripted_samples_heard() {
    std::lock_guard lock(script().mutex);
    return script().heard;
}

void scripted_heard(const int16_t* samples, size_t count) {
    if (!is_scripted() || !samples) return;
    std::lock_guard lock(script().mutex);
    script().heard.insert(script().heard.end(), samples, samples + count);
}

// Removes the outcome it returns, so each one is played once, in the order queued.
std::optional<ScriptedOutcome> next_scripted_outcome() {
    std::lock_guard lock(script().mutex);
    if (script().outcomes.empty()) return std::nullopt;
    ScriptedOutcome o = std::move(script().outcomes.front());
    script().outcomes.pop_front();
    return o;
}

// Returns 0 when no failure is queued for the ordinal; otherwise the earliest match decides.
DWORD scripted_call(WORD ordinal) {
    if (!is_scripted()) return 0;
    std::lock_guard lock(script().mutex);
    script().log.push_back(ordinal);
    for (auto it = script().failures.begin(); it != script().failures.end(); ++it) {
        if (it->ordinal != ordinal) continue;
        DWORD error = it->error;
        // A failure with times 2 answers two calls and is then removed. The error is copied
        // beforehand because erase() invalidates the iterator.
        if (--it->times <= 0) script().failures.erase(it);
        return error;
    }
    return 0;
}

}  // namespace kestrova::speech
