// CReco2's results and levels, engine error messages, level measuring,
// noise and gain.
#include <cctype>
#include <cstdlib>
#include <cstring>

#include "core/course/course_file.h"
#include "core/config/trace.h"
#include "media/engine_locator.h"
#include "media/reco_owner.h"
#include "media/reco_wrapper.h"
#include "media/wave_waits.h"
#include "core/config/file_utils.h"
#include "platform/fs/file_ops.h"
#include "platform/media/capture.h"

using namespace kestrova::speech;

// Turns the engine's result block into m_scores and m_matched, or into the exercise text and
// score, then tells the owner and decides whether the listening goes on. With kModeNone, which
// CancelRecognition sets, a late result is dropped.
LRESULT CReco2::OnResults(WPARAM wParam, LPARAM lParam) {
    if (m_nMode == kModeNone) return 0;
    for (int i = 0; i < 10 && EngineState() != kStateResults; ++i)
        if (!PumpThreadFor(50)) break;
    // Compared only after the waiting above, so the handle tested is the one held now; a result of
    // another recognizer must not clear the current lists.
    if (static_cast<AsrHandle>(wParam) != m_hRecognizer || !m_hRecognizer) return 0;
    m_scores.RemoveAll();
    m_matched.RemoveAll();
    m_strExerciseText.Empty();
    m_nExerciseScore = 0;
    const auto* block = reinterpret_cast<const AsrResultBlock*>(lParam);
    if (block && block->texts) {
        // The texts lie one behind the other, each ended by a NUL, so a five-character name moves
        // the pointer on by 6. An empty text ends the list even before `count` is reached.
        const char* text = block->texts;
        for (WORD i = 0; i < block->count && *text; ++i, text += std::strlen(text) + 1) {
            WORD score = block->scores ? block->scores[i] : 0;
            if (m_nMode == kModeExercise) {
                // The first text that begins with a digit and has a score above 0 wins; later ones
                // are passed over because the string is no longer empty. m_scores and m_matched
                // stay empty in this mode.
                if (m_strExerciseText.IsEmpty() && std::isdigit(static_cast<unsigned char>(*text)) && score > 0) {
                    m_strExerciseText = text;
                    m_nExerciseScore = score + m_nExerciseBonus;
                }
                continue;
            }
            // The size of m_expected marks a text that matches nothing, which is why readers test
            // for an index below GetSize(). Such texts are stored too, so that m_scores and
            // m_matched keep the same indices.
            INT_PTR matched = m_expected.GetSize();
            for (INT_PTR k = 0; k < m_expected.GetSize(); ++k)
                if (m_expected[k] == text) {
                    matched = k;
                    break;
                }
            m_scores.Add(score);
            m_matched.Add(static_cast<WORD>(matched));
        }
    }
    // Taken before NotifyView, since the owner may stop the recording and begin another inside
    // that call; DebutEnregistrement raises the count for each one started.
    const DWORD recording = m_nRecordings;
    if (m_pOwner) m_pOwner->NotifyView(0);
    if (m_bKeepListening) {
        // The listening goes on and the student says the next answer: a new
        // recording on the same input (the headless microphone's next
        // file), unless the screen ended the listening or began another.
        if (m_bRunning && m_hWaveIn && m_nRecordings == recording) kestrova::media::mark_as_recording(m_hWaveIn);
        return 0;
    }
    // In the answer modes the recognizer and the wave input are left as the owner left them. The
    // recording is then ended, and the utterance saved, by a later stop or start.
    if (m_nMode == kModeAnswerPart || m_nMode == kModeAnswerList) return 0;
    // m_bRunning is read again here because NotifyView may already have stopped the recognizer.
    // FinEnregistrement returns at once when the input is closed.
    if (m_bRunning) AsrApi().stop(m_hRecognizer);
    m_bRunning = FALSE;
    FinEnregistrement();
    return 0;
}

// The engine's error is the high word of lParam; the owner gets it in the low 16 bits with the
// category in the top byte. The text is fetched for the trace alone, and the listening is not
// stopped here.
LRESULT CReco2::OnAsrmError(WPARAM wParam, LPARAM lParam) {
    if (static_cast<AsrHandle>(wParam) != m_hRecognizer || !m_hRecognizer) return 0;
    DWORD error = HIWORD(lParam);
    if (m_pOwner) m_pOwner->OnError(static_cast<DWORD>(kRecoErrEngine) << 24 | error);
    if (IsAsrEngineLoaded()) {
        char text[1024] = {};
        DWORD size = sizeof text;
        AsrApi().errorText(m_hRecognizer, lParam, error, text, &size);
        DebugTrace("CReco2 OnAsrmError: %s\n", text);
    }
    return 0;
}

// The weight of a course sentence, 0 outside the course.
WORD CReco2::SentenceWeight(WORD sentence) const {
    if (!m_pCourse || sentence == 0 || sentence > m_pCourse->GetTotalSentenceCount()) return 0;
    return m_pCourse->GetSentenceLengthValue(sentence);
}

// Uses the first result that matched an expected phrase. In dialogue `phrase` is its position
// counted from 1, or 0 with a result of 0 when nothing matched; outside dialogue `phrase` is not
// written. The return value is a level from 1 to 7, or 0 for no result.
int CReco2::GetResult(WORD& phrase) {
    INT_PTR first = -1;
    for (INT_PTR i = 0; i < m_matched.GetSize(); ++i)
        if (m_matched[i] < m_expected.GetSize()) {
            first = i;
            break;
        }
    if (m_bDialogue) {
        phrase = first < 0 ? 0 : static_cast<WORD>(m_matched[first] + 1);
        if (phrase == 0) return 0;
        if (m_wAcceptLevel == 1) return 1;
        WORD weight = 0;
        if (m_nMode == kModeAnswerPart || m_nMode == kModeAnswerList) {
            // The sentence the student actually said: the matched name holds
            // its lesson, answer and part ("%03d%d%d").
            const CString& name = m_expected[m_matched[first]];
            // "01223" is read as lesson 12, answer 2, part 3. A name of any other shape keeps
            // weight 0, hence no boost in ScoreToLevel.
            if (name.GetLength() == 5 && m_pCourse) {
                bool digits = true;
                for (int i = 0; i < 5; ++i) digits = digits && std::isdigit(static_cast<unsigned char>(name[i]));
                if (digits) {
                    WORD lesson = static_cast<WORD>(std::atoi(name.Left(3)));
                    WORD sentence = m_pCourse->GetPartId(lesson, static_cast<WORD>(name[3] - '0'),
                                                         static_cast<WORD>(name[4] - '0'));
                    weight = SentenceWeight(sentence);
                }
            }
        }
        return ScoreToLevel(weight);
    }
    // SaveRecording deletes the file when the utterance is empty, so without a file there is
    // nothing to judge.
    if (!FileExists(m_strWavePath)) return 0;
    return ScoreToLevel(m_nMode == kModePhrase ? SentenceWeight(m_wCurrentPhrase) : 0);
}

namespace {
// A score equal to a bound still belongs to that bound's level; one above all six is level 7.
int LevelOf(unsigned score) {
    for (int k = 0; k < 6; ++k)
        if (score <= CReco2::kLevelBounds[k]) return k + 1;
    return 7;
}
}  // namespace

// Level a comes from the raw score and level c from the score boosted by the sentence's weight;
// the boost may raise the result by two levels at most. Without a matching result the level is 1.
int CReco2::ScoreToLevel(WORD weight) {
    INT_PTR first = -1;
    for (INT_PTR i = 0; i < m_matched.GetSize(); ++i)
        if (m_matched[i] < m_expected.GetSize()) {
            first = i;
            break;
        }
    if (first < 0 || first >= m_scores.GetSize()) return 1;
    const unsigned s = m_scores[first];
    const int a = LevelOf(s);
    // The boost saturates instead of wrapping round 16 bits.
    unsigned b = s;
    if (weight >= 1000) b += b / 10;
    // The second tenth is taken of the already raised score: 1000 becomes 1100, then 1210.
    if (weight >= 1500) b += b / 10;
    if (b > 0xFFFF) b = 0xFFFF;
    int c = LevelOf(b);
    // A boost alone can't carry level 5 to 7: with a = 5 and c = 7 the result is 6. With a = 3 and
    // c = 6 the cap below gives 5.
    if (c == 7 && a <= 5) c = 6;
    return c < a + 2 ? c : a + 2;
}

// The score compared already includes the bonus OnResults added. A level outside 1 to 7, or a
// score below that level's threshold, gives an empty string.
CString CReco2::GetAcceptedText(int level) {
    if (level < 1 || level > 7) return "";
    return m_nExerciseScore >= kAcceptThresholds[level - 1] ? m_strExerciseText : CString();
}

// ----- level measuring, noise, gain ------------------------------------------

BOOL CReco2::IsIdle() {
    DWORD s = EngineState();
    return s == 0 || s == 3;
}

// Opens an utterance without the recording ring or m_bRunning: no wave input is opened here and no
// samples are handed on. Both wave devices must come free first. StopAcquisition has to close what
// this began.
BOOL CReco2::StartAcquisition() {
    if (!IsAsrEngineLoaded() || !m_hRecognizer) return FALSE;
    DWORD s = EngineState();
    if (s != 0 && s != 3) return FALSE;
    if (!AttenteWavIn(100, kRate, 2) || !AttenteWavOut(100, kRate, 2)) return FALSE;
    return AsrApi().beginUtterance(m_hRecognizer, reinterpret_cast<const void*>(intptr_t{-1}), 2) == 0;
}

void CReco2::StopAcquisition() {
    if (IsAsrEngineLoaded() && m_hRecognizer) CheckLH(AsrApi().endUtterance(m_hRecognizer), __LINE__);
}

int CReco2::GetSignalLevel() {
    if (!IsAsrEngineLoaded()) return 150;
    int16_t level = -7200;
    if (!CheckLH(AsrApi().signalLevel(m_hRecognizer, &level), __LINE__)) return 150;
    // Maps -7200..1800 onto 150..32300 in a straight line: -2700 gives 32150 * 4500 / 9000 + 150 =
    // 16225. Values outside are clamped, and 150 is also the answer when the engine is absent or
    // fails.
    int v = 32150 * (level + 7200) / 9000 + 150;
    v = v < 150 ? 150 : v > 32300 ? 32300 : v;
    if (GetRecoHost().HasNoiseLog()) {
        CString line;
        line.Format("\n(Mesure : %d\t", static_cast<int>(level));
        GetRecoHost().NoiseLog(line);
        line.Format("Niveau : %d)\n", v);
        GetRecoHost().NoiseLog(line);
    }
    return v;
}

BOOL CReco2::ChangerBruit(int level) {
    if (!IsAsrEngineLoaded()) return FALSE;
    if (!m_bNoGainDevice) return TRUE;
    // The inverse of GetSignalLevel's scale, then raised by 500 with a floor of -1500. Level 16225
    // gives -2700 and so -1500; level 32300 gives 1800, then 2300, clamped back to 1800.
    int d = 9000 * (level - 150) / 32150 - 7200;
    d = d > -2000 ? d + 500 : -1500;
    d = d < -7200 ? -7200 : d > 1800 ? 1800 : d;
    if (GetRecoHost().HasNoiseLog()) {
        CString line;
        line.Format("\nChangerBruit %d en %d\n", level, d);
        GetRecoHost().NoiseLog(line);
    }
    // The negative value travels as its 32-bit pattern; OnAsrmGain casts it back to int when
    // reading it.
    DWORD v = static_cast<DWORD>(d);
    return CheckLH(AsrApi().setParameter(m_hRecognizer, kParamNoiseFloor, &v, 4), __LINE__);
}

LRESULT CReco2::OnAsrmGain(WPARAM wParam, LPARAM) {
    if (static_cast<AsrHandle>(wParam) != m_hRecognizer || !m_hRecognizer) return 0;
    auto noise = [this] {
        DWORD v = 0, size = 4;
        AsrApi().getParameter(m_hRecognizer, kParamNoiseFloor, &v, &size);
        return static_cast<int>(v);
    };
    if (GetRecoHost().HasNoiseLog()) {
        CString line;
        line.Format("\nCReco2::OnAsrmGain (S=%d): ", noise());
        GetRecoHost().NoiseLog(line);
    }
    // Without an auxiliary gain device (none on this platform) nothing moves.
    if (GetRecoHost().HasNoiseLog()) GetRecoHost().NoiseLog("\nPas de gain.\n");
    return 0;
}
