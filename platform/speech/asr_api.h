#pragma once
// The speech engine module "asrapi.dll": entry points fetched by ordinal,
// window messages posted to the recognizer's window, the result block, the
// registry key that locates the engine's configuration, and the switches of
// the scripted engine used by tests.
//
// Handles of engines, recognizers and vocabularies are numbers of 200 and
// above: anything below 200 returned where a handle is expected is an error
// number. Every call is safe from any thread; messages are posted, never sent.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/base/win_types.h"

namespace kestrova::speech {

// The registry key and values the engine is found through, and its window.
inline constexpr const char* kAsrRegistryKey = "SOFTWARE\\L&H\\ASR\\V3.1.1";
inline constexpr const char* kAsrDirectoryValue = "directory";
inline constexpr const char* kAsrWindowTitle = "AsrApiWnd$V3.1.1";
inline constexpr const char* kAsrModuleName = "asrapi.dll";

// Ordinals.
enum AsrOrdinal : WORD {
    kOrdCompileGrammar = 3,
    kOrdReleaseVocabulary = 4,
    kOrdOpenVocabulary = 9,
    kOrdNewWordVocabulary = 12,
    kOrdCloseEngine = 15,
    kOrdOpenEngine = 21,
    kOrdEndUtterance = 22,
    kOrdSignalLevel = 24,
    kOrdBeginUtterance = 29,
    kOrdStop = 31,
    kOrdCloseRecognizer = 35,
    kOrdActivate = 36,
    kOrdGetParameter = 37,
    kOrdTakeSamples = 39,
    kOrdGainMessages = 40,
    kOrdOpenRecognizer = 41,
    kOrdGainAsked = 44,
    kOrdGainSet = 45,
    kOrdErrorText = 48,
    kOrdStart = 50,
    kOrdGetState = 53,
    kOrdSamplesEnd = 55,
    kOrdRestrict = 57,
    kOrdArm = 58,
    kOrdSetParameter = 59,
};

// The entry points' types.
using AsrHandle = DWORD;
#pragma pack(push, 1)
struct AsrActiveEntry {
    DWORD vocabulary;
    BYTE reserved;
};
#pragma pack(pop)
static_assert(sizeof(AsrActiveEntry) == 5);

using FnCompileGrammar = DWORD (*)(AsrHandle v, DWORD, LPCSTR rule, LPCSTR phrase, DWORD, DWORD, LPCSTR grammar,
                                   DWORD length);
using FnReleaseVocabulary = DWORD (*)(AsrHandle v, DWORD);
using FnOpenVocabulary = AsrHandle (*)(AsrHandle e, LPCSTR course_id, LPCSTR vocabulary, DWORD);
using FnNewWordVocabulary = AsrHandle (*)(AsrHandle e, LPCSTR course_id, LPCSTR language, LPCSTR description);
using FnHandle = DWORD (*)(AsrHandle);
using FnOpenEngine = AsrHandle (*)(LPCSTR database);
using FnSignalLevel = DWORD (*)(AsrHandle r, int16_t* level);
// format: a WAVEFORMATEX-like block for kind 0 or 1; (const void*)-1 with kind 2 measures levels.
using FnBeginUtterance = DWORD (*)(AsrHandle r, const void* format, DWORD kind);
using FnActivate = DWORD (*)(AsrHandle r, const AsrActiveEntry* entries, DWORD count, DWORD);
using FnGetParameter = DWORD (*)(AsrHandle r, DWORD id, void* value, DWORD* size);
using FnSetParameter = DWORD (*)(AsrHandle r, DWORD id, const void* value, DWORD size);
using FnTakeSamples = DWORD (*)(AsrHandle r, const void* samples, DWORD bytes);
using FnGainMessages = DWORD (*)(AsrHandle r, DWORD on, HWND hwnd, DWORD);
using FnOpenRecognizer = AsrHandle (*)(AsrHandle e, LPCSTR name, HWND hwnd, DWORD, DWORD);
using FnGainAsked = DWORD (*)(AsrHandle r, DWORD volume, DWORD* asked);
using FnGainSet = DWORD (*)(AsrHandle r, DWORD volume);
using FnErrorText = DWORD (*)(AsrHandle r, LPARAM lparam, DWORD error, char* buffer, DWORD* size);
using FnStart = DWORD (*)(AsrHandle r, HWND hwnd, DWORD);
using FnGetState = DWORD (*)(AsrHandle r, DWORD* state);
using FnRestrict = DWORD (*)(AsrHandle r, AsrHandle v, DWORD, DWORD, const char* names);
using FnArm = DWORD (*)(AsrHandle r, DWORD mode);

// Messages posted to the recognizer's window.
inline constexpr UINT kAsrmError = 0x0400;    // WM_USER: wParam R, HIWORD(lParam) error number
inline constexpr UINT kAsrmStatus = 0x0401;   // WM_USER+1: LOWORD(lParam) 5 reset, 6 begins, 7 ends
inline constexpr UINT kAsrmResults = 0x0402;  // WM_USER+2: wParam R, lParam -> AsrResultBlock
inline constexpr UINT kAsrmGain = 0x0408;     // WM_USER+8: wParam R
inline constexpr WORD kStatusReset = 5;
inline constexpr WORD kStatusSpeechBegins = 6;
// The utterance is over (its trailing silence ran out): what follows is no
// part of it. Its result comes once it is decoded, which on a loaded machine
// may take seconds.
inline constexpr WORD kStatusSpeechEnds = 7;

// The result block of kAsrmResults: count texts (phrase names, each
// NUL-terminated, then an empty one) and their scores (0..10000), best
// first. It stays valid until the next result, a stop or the recognizer's end.
struct AsrResultBlock {
    WORD count;
    const char* texts;
    const WORD* scores;
};

// Recognizer states (ordinal 53).
enum AsrState : DWORD {
    kStateIdle = 0,
    kStateListening = 2,
    kStateMeasuring = 3,
    kStateResults = 4,
    kStateSpeech = 6,
    kStateDecoding = 7,
};

// Parameter ids (ordinals 59 and 37).
enum AsrParameter : DWORD {
    kParamAcceptance = 2,
    kParamTsCount = 4,    // trailing silence in ms that ends an utterance
    kParamNoiseFloor = 6, // hundredths of a decibel, -7200..1800
    // Read only, counted in the samples handed to the listening since its
    // start: how many the engine has heard, and how many it had heard when
    // the last speech began and when it ended (each through the block it
    // came in; 0 when there is none, and an end is forgotten when speech
    // begins again). On a loaded machine the engine hears the samples well
    // after they were handed on: these say where its events belong in them.
    kParamSamplesHeard = 20,
    kParamSpeechBeganAt = 21,
    kParamSpeechEndedAt = 22,
};

// Error numbers (below 200).
enum AsrError : DWORD {
    kErrNone = 0,
    kErrBadHandle = 2,
    kErrNoDatabase = 3,
    kErrNoModel = 4,
    kErrBadArgument = 5,
    kErrWrongState = 6,
    kErrUnknownPhrase = 7,
    kErrBadGrammar = 8,
    kErrNoCapture = 9,
    kErrDecoder = 10,
    kErrScripted = 11,
};
std::string error_text(DWORD error);

// An entry point of the loaded module as its real type (null when missing).
template <typename F>
F asr_entry(FARPROC p) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(p));
}

// Registers the module under "asrapi.dll" (idempotent). The program calls
// it once at start-up, before anything loads the library.
void register_asr_engine();

// ----- Scripted engine (tests) ---------------------------------------------
// On when the environment variable KESTROVA_ASR is "scripted", or when a
// test calls set_scripted(true). A scripted engine needs no model: every
// vocabulary it can read opens, and each utterance answers with the next
// scripted outcome instead of decoding (speech begins after
// `speech_after_ms` of samples and ends at `result_after_ms`, both counted
// from the start; the outcome follows `decode_ms` after the end).
struct ScriptedOutcome {
    enum class Kind {
        results,      // post the names and scores
        reject,       // post an empty result
        error,        // post kAsrmError with `error`
        silence,      // never hear anything (a timeout for the caller)
        stuck,        // post results but never reach state 4
    };
    Kind kind = Kind::results;
    std::vector<std::pair<std::string, WORD>> results;
    DWORD error = 0;
    uint32_t speech_after_ms = 200;
    uint32_t result_after_ms = 400;
    uint32_t decode_ms = 0;  // a slow decode: the outcome waits this long after the end
};
// Failures of the calls themselves, by ordinal: the next `times` calls of
// that ordinal answer `error` (for ordinal 41, 1 means "not ready yet").
struct ScriptedFailure {
    WORD ordinal = 0;
    DWORD error = 0;
    int times = 1;
};
void set_scripted(bool on);
bool is_scripted();
void script_outcome(ScriptedOutcome outcome);
void script_failure(ScriptedFailure failure);
void clear_script();
// The ordinals called since the last clear_script, in order (for tests).
std::vector<WORD> scripted_call_log();
// Every sample handed to the scripted engine's recognizers (ordinal 39)
// since the last clear_script, in the order handed (for tests that compare
// what the engine heard with what the microphone was given).
std::vector<int16_t> scripted_samples_heard();
// Blocks of samples handed to a recognizer and not yet heard by its thread
// (for tests and benches that pace the samples to the engine's speed).
size_t pending_sample_blocks(AsrHandle recognizer);
// The same over every open recognizer.
size_t pending_sample_blocks();
// While on, an utterance whose speech has ended stays in the decoding state
// (its samples still in hand), neither decoded nor answered, until it is
// turned off or five minutes went by: for tests that act on an engine that
// is decoding, however fast the machine decodes.
void hold_decodes(bool on);
// While on, the recognizers' threads hear nothing (the samples handed to
// them wait in their queues), as a thread that gets no time on a loaded
// machine or loads its model, until it is turned off or five minutes went by.
void hold_hearing(bool on);
bool hearing_held();
bool decodes_held();
// While paced (a step script drives the program), the recognizers' threads
// hear what they were handed only during a turn: hear_now gives them one and
// waits, up to `limit` without progress, until they have heard every block
// (their answers posted). The script gives a turn each time the clock has
// moved and the program has handled what that brought, so the engine is
// always behind the program by the same blocks, however loaded the
// machine. A held hearing is not waited for. Whether they heard it all.
void pace_hearing(bool on);
bool hearing_paced();
bool hear_now(std::chrono::milliseconds limit);
// A turn while it lives.
class HearingTurn {
public:
    HearingTurn();
    ~HearingTurn();
    HearingTurn(const HearingTurn&) = delete;
    HearingTurn& operator=(const HearingTurn&) = delete;
};

}  // namespace kestrova::speech

namespace kestrova::speech {
// Level measuring (ordinal 29 with -1, 2) opens the capture itself through
// this host, which the wave-input side installs (the recognition wrapper,
// when it starts); the default has no capture, so measuring answers
// kErrNoCapture.
class CaptureHost {
public:
    virtual ~CaptureHost() = default;
    // Whether there is a capture to open at all.
    virtual bool HasCapture() { return false; }
    // Starts delivering 16-bit mono samples at the rate to the sink, from
    // any thread; false when it cannot.
    virtual bool Open(uint32_t /*rate*/, std::function<void(const int16_t*, size_t)> /*sink*/) { return false; }
    // Stops the delivery before returning.
    virtual void Close() {}
};

// The installed host, or the default one; never null.
CaptureHost& GetCaptureHost();
// Installs a host (null: the default again); the caller keeps it alive.
void SetCaptureHost(CaptureHost* host);
}  // namespace kestrova::speech
