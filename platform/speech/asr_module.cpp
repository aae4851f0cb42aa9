// The engine's handle tables and its numbered entry points.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "platform/resources/library.h"
#include "platform/speech/asr_api.h"
#include "platform/speech/asr_database.h"
#include "platform/speech/recognizer.h"
#include "platform/speech/scripted_engine.h"
#include "platform/speech/signal_level.h"
#include "platform/speech/sphinx_decoder.h"
#include "platform/ui/window.h"
#include "platform/base/host_slot.h"

namespace kestrova::speech {

namespace {

// What OpenEngine learned about one database. Recognizers and vocabularies refer to it by handle,
// and CloseEngine takes them down with it.
struct Engine {
    std::string folder;    // database folder, Windows path ending with '\'
    std::string language;  // of the database
    // May be false on an engine that opened successfully; OpenVocabulary and NewWordVocabulary
    // then return 0.
    bool recognises = false;
};

// A phrase list belonging to one engine. The restriction is stored here and not per recognizer, so
// it applies wherever the vocabulary is active.
struct Vocabulary {
    AsrHandle engine = 0;
    std::string name;
    std::vector<Phrase> phrases;
    bool open_names = false;   // scripted: any name is a phrase
    bool restricted = false;   // the restriction lasts until replaced or released
    // Phrase names let through while restricted. With open_names these names are themselves the
    // phrases, so such a vocabulary contributes nothing until Restrict fills the list.
    std::vector<std::string> allowed;
};

// State shared by the entry points, guarded by the one mutex. Engines, recognizers and
// vocabularies draw handles from the same counter, so a number given to one kind is not reused for
// another: engine 200, recognizer 201, vocabulary 202. recognizers and recognizer_engine must gain
// and lose the same keys together; active may lack a recognizer that has had nothing activated.
struct Tables {
    std::mutex mutex;
    AsrHandle next = 200;
    std::map<AsrHandle, Engine> engines;
    std::map<AsrHandle, std::shared_ptr<Recognizer>> recognizers;
    std::map<AsrHandle, AsrHandle> recognizer_engine;
    std::map<AsrHandle, std::vector<AsrHandle>> active;  // recognizer -> vocabularies
    std::map<AsrHandle, Vocabulary> vocabularies;
    // The recognizer being fed from the capture host, or 0 for none; it tells EndUtterance whether
    // there is a capture to close.
    AsrHandle measuring = 0;
};
Tables& tables() {
    static Tables t;
    return t;
}

// Returns a shared reference, so the caller can use the recognizer after the lock is dropped and
// it stays alive even if another thread closes its handle meanwhile. It locks the mutex itself and
// the mutex is not recursive: calling this with the lock held would deadlock.
std::shared_ptr<Recognizer> recognizer(AsrHandle r) {
    std::lock_guard lock(tables().mutex);
    auto it = tables().recognizers.find(r);
    return it == tables().recognizers.end() ? nullptr : it->second;
}

// The phrases a recognizer listens for: those of its active vocabularies,
// within each vocabulary's restriction.
std::vector<Phrase> listening_phrases(AsrHandle r) {
    std::vector<Phrase> out;
    auto& t = tables();
    // The mutex must already be held here. Indexing creates an empty list for a recognizer that
    // has none, which simply yields no phrases.
    for (AsrHandle v : t.active[r]) {
        auto it = t.vocabularies.find(v);
        if (it == t.vocabularies.end()) continue;
        const Vocabulary& voc = it->second;
        if (voc.open_names) {
            // The name doubles as the transcript, since an open vocabulary has no sentences of its
            // own.
            for (const auto& n : voc.allowed) out.push_back({n, n});
            continue;
        }
        for (const auto& p : voc.phrases)
            if (!voc.restricted || std::find(voc.allowed.begin(), voc.allowed.end(), p.name) != voc.allowed.end())
                out.push_back(p);
    }
    return out;
}

// What a learner may say instead: the sentences of the active, restricted
// vocabularies left out by their restriction (a course's vocabulary holds
// the other answers of the question), those sharing the most words with
// the expected ones first.
std::vector<std::string> listening_competitors(AsrHandle r, const std::vector<Phrase>& listening) {
    std::vector<std::string> expected, others;
    for (const auto& p : listening) expected.push_back(p.transcript);
    auto& t = tables();
    for (AsrHandle v : t.active[r]) {
        auto it = t.vocabularies.find(v);
        if (it == t.vocabularies.end()) continue;
        const Vocabulary& voc = it->second;
        // Without a restriction nothing was left out, and an open vocabulary has no list to take
        // the remainder from. With phrases a, b and c restricted to a, the transcripts of b and c
        // become candidates.
        if (voc.open_names || !voc.restricted) continue;
        for (const auto& p : voc.phrases)
            if (std::find(voc.allowed.begin(), voc.allowed.end(), p.name) == voc.allowed.end())
                others.push_back(p.transcript);
    }
    return choose_competitors(expected, others);
}

// Rebuilds what a recognizer listens for from the tables and hands it over as a full replacement.
// Call it with the mutex held after a change to an active list, a vocabulary's phrases or its
// restriction; otherwise the recognizer keeps its previous phrases.
void refresh_phrases(AsrHandle r) {
    auto& t = tables();
    auto it = t.recognizers.find(r);
    if (it == t.recognizers.end()) return;
    auto phrases = listening_phrases(r);
    // Must come before the move below, because the competitors are chosen against these phrases.
    auto competitors = listening_competitors(r, phrases);
    it->second->set_phrases(std::move(phrases), std::move(competitors));
}

void ensure_engine_window() {
    // The window is looked up by its title, so further engines reuse the one already there.
    if (FindWindowA(nullptr, kAsrWindowTitle)) return;
    static bool registered = false;
    if (!registered) {
        WNDCLASSA wc{};
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = "AsrApiWnd";
        RegisterClassA(&wc);
        registered = true;
    }
    // Created without WS_VISIBLE, so it exists to be found and is not shown.
    CreateWindowExA(0, "AsrApiWnd", kAsrWindowTitle, WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
}

// Put first in an entry point: a nonzero result from scripted_call is returned at once, before
// arguments are checked or tables touched. Functions that return a handle pass the code back in
// the handle's place. ErrorText does without it.
#define SCRIPTED_FAILURE(ord)                         \
    if (DWORD scripted = scripted_call(ord)) return scripted

// ----- entry points ----------------------------------------------------------

AsrHandle OpenEngine(LPCSTR database) {
    SCRIPTED_FAILURE(kOrdOpenEngine);
    if (!database || !*database) return kErrBadArgument;
    std::string folder = resolve_database_folder(registered_config_folder(), database);
    // A scripted run may go on without a database; the folder then stays empty and the language is
    // taken as en-US.
    if (folder.empty() && !is_scripted()) return kErrNoDatabase;
    Engine e;
    e.folder = folder;
    e.language = folder.empty() ? "en-US" : database_language(folder);
    // Both conditions count: the language must be a recognised one, and the English model must be
    // installed unless the run is scripted. A false value does not make the opening fail.
    e.recognises = language_recognised(e.language) && (is_scripted() || model_installed(english_model()));
    ensure_engine_window();
    std::lock_guard lock(tables().mutex);
    AsrHandle h = tables().next++;
    tables().engines[h] = e;
    return h;
}

// Closes an engine with everything opened on it. Its recognizers are gathered in a local list
// while the tables are cleaned, so that their destruction can wait until the mutex is free.
DWORD CloseEngine(AsrHandle e) {
    SCRIPTED_FAILURE(kOrdCloseEngine);
    std::vector<std::shared_ptr<Recognizer>> closing;
    {
        std::lock_guard lock(tables().mutex);
        auto& t = tables();
        // Unknown handles stop here, before anything else has changed.
        if (!t.engines.erase(e)) return kErrBadHandle;
        for (auto it = t.recognizer_engine.begin(); it != t.recognizer_engine.end();) {
            if (it->second == e) {
                // The reference is copied out before the table entry goes; otherwise the erase
                // below could destroy the recognizer with the mutex held.
                closing.push_back(t.recognizers[it->first]);
                t.recognizers.erase(it->first);
                t.active.erase(it->first);
                // Erased last, as the lines above still read the handle through this iterator;
                // erase returns the next valid position.
                it = t.recognizer_engine.erase(it);
            } else {
                ++it;
            }
        }
        for (auto it = t.vocabularies.begin(); it != t.vocabularies.end();)
            it = it->second.engine == e ? t.vocabularies.erase(it) : std::next(it);
    }
    closing.clear();  // joins the threads outside the lock
    return kErrNone;
}

AsrHandle OpenRecognizer(AsrHandle e, LPCSTR, HWND hwnd, DWORD, DWORD) {
    SCRIPTED_FAILURE(kOrdOpenRecognizer);
    std::lock_guard lock(tables().mutex);
    auto& t = tables();
    auto it = t.engines.find(e);
    if (it == t.engines.end()) return kErrBadHandle;
    // An engine without a folder, possible in a scripted run, has no extra.dic to read.
    auto extra = it->second.folder.empty() ? std::vector<std::pair<std::string, std::string>>{}
                                           : read_extra_words(it->second.folder);
    AsrHandle h = t.next++;
    t.recognizers[h] = std::make_shared<Recognizer>(h, hwnd, it->second.recognises, std::move(extra));
    t.recognizer_engine[h] = e;
    return h;
}

DWORD CloseRecognizer(AsrHandle r) {
    SCRIPTED_FAILURE(kOrdCloseRecognizer);
    // Declared outside the locked block so that it outlives the lock: if this is the last
    // reference, the recognizer is destroyed on return, with the mutex already released.
    std::shared_ptr<Recognizer> closing;
    {
        std::lock_guard lock(tables().mutex);
        auto& t = tables();
        auto it = t.recognizers.find(r);
        if (it == t.recognizers.end()) return kErrBadHandle;
        closing = it->second;
        t.recognizers.erase(it);
        t.recognizer_engine.erase(r);
        t.active.erase(r);
    }
    return kErrNone;
}

// Accepts 4-byte values alone. The bytes are copied instead of read through a cast pointer, so the
// caller's buffer needs no particular alignment.
DWORD SetParameter(AsrHandle r, DWORD id, const void* value, DWORD size) {
    SCRIPTED_FAILURE(kOrdSetParameter);
    auto rec = recognizer(r);
    if (!rec) return kErrBadHandle;
    if (!value || size != 4) return kErrBadArgument;
    DWORD v;
    std::memcpy(&v, value, 4);
    if (id == kParamNoiseFloor) {
        // Levels are signed, so the DWORD is reinterpreted before the range check; compared
        // unsigned, a negative level would look enormous. Both ends of the range are accepted.
        int32_t level = static_cast<int32_t>(v);
        if (level < kLevelFloor || level > kLevelCeiling) return kErrBadArgument;
    }
    rec->set_parameter(id, v);
    return kErrNone;
}

DWORD GetParameter(AsrHandle r, DWORD id, void* value, DWORD* size) {
    SCRIPTED_FAILURE(kOrdGetParameter);
    auto rec = recognizer(r);
    if (!rec) return kErrBadHandle;
    // On entry the size is the buffer's capacity, on success it becomes 4. A smaller buffer is
    // refused with nothing written.
    if (!value || !size || *size < 4) return kErrBadArgument;
    DWORD v = rec->parameter(id);
    std::memcpy(value, &v, 4);
    *size = 4;
    return kErrNone;
}

DWORD GainMessages(AsrHandle r, DWORD, HWND, DWORD) {
    SCRIPTED_FAILURE(kOrdGainMessages);
    // Gain messages are accepted for a known recognizer, with no further effect.
    return recognizer(r) ? kErrNone : kErrBadHandle;
}

AsrHandle OpenVocabulary(AsrHandle e, LPCSTR course_id, LPCSTR name, DWORD) {
    SCRIPTED_FAILURE(kOrdOpenVocabulary);
    if (!course_id || !name || !*name) return kErrBadArgument;
    Engine engine;
    {
        std::lock_guard lock(tables().mutex);
        auto it = tables().engines.find(e);
        if (it == tables().engines.end()) return kErrBadHandle;
        // Copied so that the vocabulary can be read from the database without holding the mutex.
        engine = it->second;
    }
    // No model for the language: no vocabulary, which callers read as none.
    if (!engine.recognises) return 0;
    Vocabulary v;
    v.engine = e;
    v.name = name;
    auto phrases = read_vocabulary(engine.folder, name);
    // A list found in the database wins even in a scripted run; open names are the fallback when
    // none could be read.
    if (phrases) {
        v.phrases = std::move(*phrases);
    } else if (is_scripted()) {
        v.open_names = true;
    } else {
        return 0;
    }
    std::lock_guard lock(tables().mutex);
    AsrHandle h = tables().next++;
    tables().vocabularies[h] = std::move(v);
    return h;
}

AsrHandle NewWordVocabulary(AsrHandle e, LPCSTR, LPCSTR, LPCSTR) {
    SCRIPTED_FAILURE(kOrdNewWordVocabulary);
    std::lock_guard lock(tables().mutex);
    auto it = tables().engines.find(e);
    if (it == tables().engines.end()) return kErrBadHandle;
    if (!it->second.recognises) return 0;
    // Starts without phrases, so activating it adds nothing to listen for until CompileGrammar
    // supplies the word.
    Vocabulary v;
    v.engine = e;
    v.name = "Word";
    AsrHandle h = tables().next++;
    tables().vocabularies[h] = std::move(v);
    return h;
}

// The grammar "([L=..,C=..,T="..."]<data>)": the data is the word's block of
// the glossary, its spelling optionally followed by "|" and its phones.
DWORD CompileGrammar(AsrHandle v, DWORD, LPCSTR rule, LPCSTR phrase, DWORD, DWORD, LPCSTR grammar, DWORD length) {
    SCRIPTED_FAILURE(kOrdCompileGrammar);
    if (!grammar || !phrase || !rule || length == 0) return kErrBadArgument;
    // The length is an upper bound; a NUL inside it ends the grammar earlier.
    std::string g(grammar, strnlen(grammar, length));
    size_t open = g.find('('), close_header = g.find(']'), end = g.rfind(')');
    // The text must begin with "(", and the last ")" must follow the first "]". For "([x]cat|K AE
    // T)" the positions are 0, 3 and 14, so the data is the 10 characters "cat|K AE T", and the
    // spelling is "cat".
    if (open != 0 || close_header == std::string::npos || end == std::string::npos || end < close_header)
        return kErrBadGrammar;
    std::string data = g.substr(close_header + 1, end - close_header - 1);
    std::string spelling = data, phones;
    if (size_t bar = data.find('|'); bar != std::string::npos) {
        spelling = data.substr(0, bar);
        phones = data.substr(bar + 1);
    }
    // A spelling made up of punctuation alone leaves no words to listen for.
    if (dictionary_words(spelling).empty()) return kErrBadGrammar;
    std::lock_guard lock(tables().mutex);
    auto it = tables().vocabularies.find(v);
    if (it == tables().vocabularies.end()) return kErrBadHandle;
    // Replaces the whole list: a compiled vocabulary holds one phrase, named by the caller and
    // spoken as the spelling. Lifting the restriction matters because an earlier list of allowed
    // names could exclude the new one.
    it->second.phrases = {Phrase{phrase, spelling}};
    it->second.restricted = false;
    it->second.open_names = false;
    (void)phones;  // a pronunciation for an unknown word: see the calibration notes
    // Other recognizers may share this vocabulary, so each one that has it active is refreshed.
    for (auto& [r, list] : tables().active)
        if (std::find(list.begin(), list.end(), v) != list.end()) refresh_phrases(r);
    return kErrNone;
}

DWORD ReleaseVocabulary(AsrHandle v, DWORD) {
    SCRIPTED_FAILURE(kOrdReleaseVocabulary);
    std::lock_guard lock(tables().mutex);
    // Removed from the table first, so the refreshes below can no longer pick up its phrases.
    if (!tables().vocabularies.erase(v)) return kErrBadHandle;
    for (auto& [r, list] : tables().active) {
        auto before = list.size();
        // Takes out repeated entries as well: releasing 201 turns {201, 203, 201} into {203}.
        // Recognizers whose list keeps its size are not refreshed.
        list.erase(std::remove(list.begin(), list.end(), v), list.end());
        if (list.size() != before) refresh_phrases(r);
    }
    return kErrNone;
}

DWORD Activate(AsrHandle r, const AsrActiveEntry* entries, DWORD count, DWORD) {
    SCRIPTED_FAILURE(kOrdActivate);
    std::lock_guard lock(tables().mutex);
    auto& t = tables();
    if (!t.recognizers.count(r)) return kErrBadHandle;
    // A count of 0 is valid even without an array, and deactivates everything.
    if (count && !entries) return kErrBadArgument;
    std::vector<AsrHandle> list;
    for (DWORD i = 0; i < count; ++i) {
        if (!t.vocabularies.count(entries[i].vocabulary)) return kErrBadHandle;
        list.push_back(entries[i].vocabulary);
    }
    // Reached once every handle has been found, so a bad entry leaves the previous activation in
    // force. The new list replaces the old one and is not added to it.
    t.active[r] = list;
    refresh_phrases(r);
    return kErrNone;
}

DWORD Restrict(AsrHandle r, AsrHandle v, DWORD, DWORD, const char* names) {
    SCRIPTED_FAILURE(kOrdRestrict);
    if (!names || !*names) return kErrBadArgument;
    std::vector<std::string> list;
    // Multi-sz with a bound: a list without its final NUL ends at 64 KB.
    size_t total = 0;
    // Names follow one another, each with its NUL, and an empty name ends the list: "A1", NUL,
    // "B2", NUL, NUL gives A1 and B2. The total counts the NULs too, 3 for each of these names.
    for (const char* p = names; *p && total < 65536;) {
        size_t n = strnlen(p, 65536 - total);
        list.emplace_back(p, n);
        p += n + 1;
        total += n + 1;
    }
    std::lock_guard lock(tables().mutex);
    auto& t = tables();
    if (!t.recognizers.count(r)) return kErrBadHandle;
    auto it = t.vocabularies.find(v);
    if (it == t.vocabularies.end()) return kErrBadHandle;
    // Names are checked before anything is stored, so one unknown name leaves the earlier
    // restriction untouched. Open vocabularies skip the check because any name is a phrase there.
    if (!it->second.open_names)
        for (const auto& n : list) {
            auto& ph = it->second.phrases;
            if (std::none_of(ph.begin(), ph.end(), [&](const Phrase& p) { return p.name == n; }))
                return kErrUnknownPhrase;
        }
    it->second.restricted = true;
    it->second.allowed = std::move(list);
    // The recognizer passed in merely has to exist; the refresh goes to those that have the
    // vocabulary active.
    for (auto& [rec, active] : t.active)
        if (std::find(active.begin(), active.end(), v) != active.end()) refresh_phrases(rec);
    return kErrNone;
}

DWORD GetState(AsrHandle r, DWORD* state) {
    SCRIPTED_FAILURE(kOrdGetState);
    auto rec = recognizer(r);
    if (!rec) return kErrBadHandle;
    if (!state) return kErrBadArgument;
    *state = rec->state();
    return kErrNone;
}

// Begins an utterance in one of two ways. A format pointer of -1 with kind 2 measures the level
// from the capture host; kinds 0 and 1 need a real format and leave the samples to arrive through
// TakeSamples.
DWORD BeginUtterance(AsrHandle r, const void* format, DWORD kind) {
    SCRIPTED_FAILURE(kOrdBeginUtterance);
    auto rec = recognizer(r);
    if (!rec) return kErrBadHandle;
    if (reinterpret_cast<intptr_t>(format) == -1 && kind == 2) {
        if (!GetCaptureHost().HasCapture()) return kErrNoCapture;
        // Begun before the capture opens, so the recognizer is already measuring when the first
        // samples arrive.
        if (DWORD rc = rec->begin_measuring()) return rc;
        // The capture callback holds a weak reference: a strong one would keep a closed recognizer
        // alive as long as the callback exists. Samples that arrive after it is gone are dropped.
        std::weak_ptr<Recognizer> weak = rec;
        bool opened = GetCaptureHost().Open(11025, [weak](const int16_t* s, size_t n) {
            if (auto live = weak.lock()) live->take(s, n);
        });
        if (!opened) {
            // Undoes begin_measuring, so a failed opening does not leave the recognizer in an
            // utterance.
            rec->end_utterance();
            return kErrNoCapture;
        }
        std::lock_guard lock(tables().mutex);
        tables().measuring = r;
        return kErrNone;
    }
    if (!format || kind > 1) return kErrBadArgument;
    uint32_t rate;
    // Reads the 32-bit sample rate at byte offset 4, where WAVEFORMATEX keeps nSamplesPerSec.
    std::memcpy(&rate, static_cast<const BYTE*>(format) + 4, 4);
    return rec->begin_utterance(rate);
}

DWORD Arm(AsrHandle r, DWORD mode) {
    SCRIPTED_FAILURE(kOrdArm);
    auto rec = recognizer(r);
    return rec ? rec->arm(mode) : kErrBadHandle;
}

DWORD Start(AsrHandle r, HWND hwnd, DWORD) {
    SCRIPTED_FAILURE(kOrdStart);
    auto rec = recognizer(r);
    return rec ? rec->start(hwnd) : kErrBadHandle;
}

DWORD TakeSamples(AsrHandle r, const void* samples, DWORD bytes) {
    SCRIPTED_FAILURE(kOrdTakeSamples);
    auto rec = recognizer(r);
    if (!rec) return kErrBadHandle;
    // The size is in bytes and samples are 16-bit, so a trailing odd byte is ignored: 5 bytes give
    // 2 samples.
    std::vector<int16_t> s(bytes / 2);
    if (!s.empty()) std::memcpy(s.data(), samples, s.size() * 2);
    scripted_heard(s.data(), s.size());
    return rec->take(s.data(), s.size());
}

DWORD Stop(AsrHandle r) {
    SCRIPTED_FAILURE(kOrdStop);
    auto rec = recognizer(r);
    return rec ? rec->stop() : kErrBadHandle;
}

DWORD EndUtterance(AsrHandle r) {
    SCRIPTED_FAILURE(kOrdEndUtterance);
    auto rec = recognizer(r);
    if (!rec) return kErrBadHandle;
    bool was_measuring = false;
    {
        std::lock_guard lock(tables().mutex);
        // Tested and cleared under one lock, so a repeated call does not close the capture again.
        // An utterance fed through TakeSamples leaves the capture host alone.
        was_measuring = tables().measuring == r;
        if (was_measuring) tables().measuring = 0;
    }
    // The capture is closed before the utterance ends, and outside the mutex.
    if (was_measuring) GetCaptureHost().Close();
    return rec->end_utterance();
}

DWORD SamplesEnd(AsrHandle r) {
    SCRIPTED_FAILURE(kOrdSamplesEnd);
    return recognizer(r) ? kErrNone : kErrBadHandle;
}

DWORD SignalLevel(AsrHandle r, int16_t* level) {
    SCRIPTED_FAILURE(kOrdSignalLevel);
    auto rec = recognizer(r);
    if (!rec) return kErrBadHandle;
    if (!level) return kErrBadArgument;
    *level = rec->level();
    return kErrNone;
}

DWORD GainAsked(AsrHandle r, DWORD volume, DWORD* asked) {
    SCRIPTED_FAILURE(kOrdGainAsked);
    if (!recognizer(r)) return kErrBadHandle;
    if (asked) *asked = volume;  // no automatic gain: the volume stays
    return kErrNone;
}

DWORD GainSet(AsrHandle r, DWORD) {
    SCRIPTED_FAILURE(kOrdGainSet);
    return recognizer(r) ? kErrNone : kErrBadHandle;
}

// Works for any code and ignores the handle, so a failed opening can be explained too.
DWORD ErrorText(AsrHandle, LPARAM, DWORD error, char* buffer, DWORD* size) {
    if (!buffer || !size || *size == 0) return kErrBadArgument;
    std::string text = error_text(error);
    // One byte is kept for the NUL, and the size returned does not count it. With a 5-byte buffer,
    // "no error" becomes "no e" and the size 4.
    size_t n = std::min<size_t>(text.size(), *size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = 0;
    *size = static_cast<DWORD>(n);
    return kErrNone;
}

// void(*)() is the one function type every function pointer casts through
// without a warning; GetProcAddress's callers cast back to the real type.
template <typename F>
FARPROC proc(F f) {
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(f));
}

}  // namespace

std::string error_text(DWORD error) {
    switch (error) {
    case kErrNone: return "no error";
    case kErrBadHandle: return "unknown handle";
    case kErrNoDatabase: return "database not registered in ASRAPI.INI";
    case kErrNoModel: return "no acoustic model for the language";
    case kErrBadArgument: return "bad argument";
    case kErrWrongState: return "not allowed in the recognizer's state";
    case kErrUnknownPhrase: return "phrase not in the vocabulary";
    case kErrBadGrammar: return "grammar not understood";
    case kErrNoCapture: return "no capture device";
    case kErrDecoder: return "decoder failure";
    case kErrScripted: return "scripted failure";
    // Unlisted codes still give a text, with their number in it.
    default: return "engine error " + std::to_string(error);
    }
}

size_t pending_sample_blocks(AsrHandle r) {
    auto rec = recognizer(r);
    return rec ? rec->pending() : 0;
}

// Waits for the recognizers to work through their queued samples. The limit applies to time
// without a change in the pending count, not to the whole wait: with 100 ms, a change after 90 ms
// starts the 100 ms afresh. It returns false when the count stalls. True can also mean that
// hearing is held or not paced, so it does not prove the queues are empty.
bool hear_now(std::chrono::milliseconds limit) {
    if (!hearing_paced() || hearing_held()) return true;
    std::vector<std::shared_ptr<Recognizer>> all;
    {
        std::lock_guard lock(tables().mutex);
        // Shared references are collected first, so the wait runs without the mutex and the entry
        // points stay usable.
        for (const auto& [handle, rec] : tables().recognizers) all.push_back(rec);
    }
    const HearingTurn turn;
    for (const auto& rec : all) rec->nudge();
    auto count = [&] {
        size_t n = 0;
        for (const auto& rec : all) n += rec->pending();
        return n;
    };
    size_t pending = count();
    auto since = std::chrono::steady_clock::now();
    while (pending > 0 && !hearing_held()) {
        std::this_thread::sleep_for(std::chrono::microseconds(50));
        const size_t now = count();
        if (now != pending) {
            pending = now;
            since = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - since > limit) {
            return false;
        }
    }
    return true;
}

size_t pending_sample_blocks() {
    std::vector<std::shared_ptr<Recognizer>> all;
    {
        std::lock_guard lock(tables().mutex);
        for (const auto& [handle, rec] : tables().recognizers) all.push_back(rec);
    }
    size_t pending = 0;
    for (const auto& rec : all) pending += rec->pending();
    return pending;
}

namespace {
kestrova::HostSlot<CaptureHost> g_capture_host;
}  // namespace

CaptureHost& GetCaptureHost() { return g_capture_host.get(); }
void SetCaptureHost(CaptureHost* host) { g_capture_host.set(host); }

// Publishes the entry points under their numbers. The type given to proc must accept the function,
// so a signature that differs from its declared Fn type fails to compile here. A new entry point
// needs its own row.
void register_asr_engine() {
    register_builtin_module(kAsrModuleName, {},
                            {
                                {kOrdCompileGrammar, proc<FnCompileGrammar>(CompileGrammar)},
                                {kOrdReleaseVocabulary, proc<FnReleaseVocabulary>(ReleaseVocabulary)},
                                {kOrdOpenVocabulary, proc<FnOpenVocabulary>(OpenVocabulary)},
                                {kOrdNewWordVocabulary, proc<FnNewWordVocabulary>(NewWordVocabulary)},
                                {kOrdCloseEngine, proc<FnHandle>(CloseEngine)},
                                {kOrdOpenEngine, proc<FnOpenEngine>(OpenEngine)},
                                {kOrdEndUtterance, proc<FnHandle>(EndUtterance)},
                                {kOrdSignalLevel, proc<FnSignalLevel>(SignalLevel)},
                                {kOrdBeginUtterance, proc<FnBeginUtterance>(BeginUtterance)},
                                {kOrdStop, proc<FnHandle>(Stop)},
                                {kOrdCloseRecognizer, proc<FnHandle>(CloseRecognizer)},
                                {kOrdActivate, proc<FnActivate>(Activate)},
                                {kOrdGetParameter, proc<FnGetParameter>(GetParameter)},
                                {kOrdTakeSamples, proc<FnTakeSamples>(TakeSamples)},
                                {kOrdGainMessages, proc<FnGainMessages>(GainMessages)},
                                {kOrdOpenRecognizer, proc<FnOpenRecognizer>(OpenRecognizer)},
                                {kOrdGainAsked, proc<FnGainAsked>(GainAsked)},
                                {kOrdGainSet, proc<FnGainSet>(GainSet)},
                                {kOrdErrorText, proc<FnErrorText>(ErrorText)},
                                {kOrdStart, proc<FnStart>(Start)},
                                {kOrdGetState, proc<FnGetState>(GetState)},
                                {kOrdSamplesEnd, proc<FnHandle>(SamplesEnd)},
                                {kOrdRestrict, proc<FnRestrict>(Restrict)},
                                {kOrdArm, proc<FnArm>(Arm)},
                                {kOrdSetParameter, proc<FnSetParameter>(SetParameter)},
                            });
}

}  // namespace kestrova::speech
