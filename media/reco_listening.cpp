// CReco2's listening: starting the recognizer, recording through the wave
// input into the ring, the engine's status events, and the utterance kept,
// trimmed, normalised and saved when the recording ends.
#include <algorithm>
#include <cstring>

#include "media/engine_locator.h"
#include "platform/media/riff_wave.h"
#include "media/reco_owner.h"
#include "media/reco_wrapper.h"
#include "platform/base/clock.h"
#include "platform/base/exceptions.h"
#include "platform/fs/file.h"
#include "platform/fs/file_ops.h"
#include "platform/media/capture.h"
#include "platform/ui/message.h"
#include "platform/base/exception_owner.h"

using namespace kestrova::speech;

BOOL CReco2::StartDialogueRecognition(HWND, WORD acceptLevel, const CString& wavePath) {
    if (m_bRunning) {
        CheckEngine(__LINE__, kRecoErrRunning, 0);
        return FALSE;
    }
    m_strWavePath = wavePath;
    m_wAcceptLevel = acceptLevel;
    m_bDialogue = TRUE;
    SendAcceptance(m_wDialogueAcceptance, FALSE);
    return StartRecognizer();
}

BOOL CReco2::StartPronunciationRecognition(HWND, const CString& wavePath) {
    if (m_bRunning) {
        CheckEngine(__LINE__, kRecoErrRunning, 0);
        return FALSE;
    }
    m_strWavePath = wavePath;
    m_bDialogue = FALSE;
    SendAcceptance(m_wOtherAcceptance, FALSE);
    return StartRecognizer();
}

BOOL CReco2::StartRecognizer() {
    if (!m_hActive || !IsAsrEngineLoaded()) {
        CheckEngine(__LINE__, kRecoErrEngine, 0);
        return FALSE;
    }
    m_scores.RemoveAll();
    m_matched.RemoveAll();
    if (m_bRunning) AsrApi().stop(m_hRecognizer);
    m_bRunning = FALSE;
    FinEnregistrement();
    // A fresh recording: what an earlier one left must not lead this one.
    m_nStart = m_nEnd = m_nReceived = 0;
    m_bKeeping = m_bUtteranceOver = FALSE;
    if (!DebutEnregistrement()) return FALSE;
    if (!CheckLH(AsrApi().beginUtterance(m_hRecognizer, &m_format, 0), __LINE__)) {
        StopRecognizer();
        return FALSE;
    }
    DWORD mode = m_bKeepListening ? 3 : 2;
    if (!CheckLH(AsrApi().arm(m_hRecognizer, mode), __LINE__)) {
        StopRecognizer();
        return FALSE;
    }
    m_nStartMode = mode;
    if (!CheckLH(AsrApi().start(m_hRecognizer, m_hWnd, 0), __LINE__)) {
        AsrApi().stop(m_hRecognizer);
        FinEnregistrement();
        return FALSE;
    }
    m_bRunning = TRUE;
    return TRUE;
}

void CReco2::StopRecognizer() {
    if (m_bRunning && IsAsrEngineLoaded()) AsrApi().stop(m_hRecognizer);
    m_bRunning = FALSE;
    FinEnregistrement();
}

void CReco2::FinReco() { StopRecognizer(); }

// ----- recording -------------------------------------------------------------

BOOL CReco2::DebutEnregistrement() {
    if (!m_ring) m_ring.reset(new (std::nothrow) short[kRingSamples]());
    if (!m_history) m_history.reset(new (std::nothrow) short[kHistorySamples]());
    if (!m_ring || !m_history) {
        CheckEngine(__LINE__, kRecoErrMemory, 0);
        return FALSE;
    }
    if (!m_headers || !m_data) {
        CheckEngine(__LINE__, kRecoErrMemory, 0);
        return FALSE;
    }
    MMRESULT r = MMSYSERR_ALLOCATED;
    for (int i = 0; i < 20 && r == MMSYSERR_ALLOCATED; ++i) {
        if (i > 0) PumpWindowFor(500);
        r = waveInOpen(&m_hWaveIn, WAVE_MAPPER, &m_format, reinterpret_cast<DWORD_PTR>(m_hWnd), 0, CALLBACK_WINDOW);
    }
    if (r == MMSYSERR_ALLOCATED) {
        m_hWaveIn = nullptr;
        CheckEngine(__LINE__, kRecoErrWaveBusy, r);
        return FALSE;
    }
    if (!CheckMM(r, __LINE__)) {
        m_hWaveIn = nullptr;
        return FALSE;
    }
    if (!AddBuffers()) return FALSE;
    // A recording of the student: the headless microphone plays its next file.
    kestrova::media::mark_as_recording(m_hWaveIn);
    const MMRESULT started = waveInStart(m_hWaveIn);
    if (started != MMSYSERR_NOERROR) {
        // The buffers are still queued: the input hands them back first, or
        // it could not be closed and would stay taken.
        CloseWaveIn();
        CheckMM(started, __LINE__);
        return FALSE;
    }
    ++m_nRecordings;
    return TRUE;
}

BOOL CReco2::AddBuffers() {
    for (int i = 0; i < kBufferCount; ++i) {
        WAVEHDR& h = m_headers[i];
        h = WAVEHDR{};
        h.lpData = reinterpret_cast<LPSTR>(m_data.get() + i * kBufferBytes);
        h.dwBufferLength = kBufferBytes;
        if (!CheckMM(waveInPrepareHeader(m_hWaveIn, &h, sizeof h), __LINE__) ||
            !CheckMM(waveInAddBuffer(m_hWaveIn, &h, sizeof h), __LINE__)) {
            waveInReset(m_hWaveIn);
            for (int j = 0; j <= i; ++j) waveInUnprepareHeader(m_hWaveIn, &m_headers[j], sizeof(WAVEHDR));
            waveInClose(m_hWaveIn);
            m_hWaveIn = nullptr;
            return FALSE;
        }
    }
    return TRUE;
}

void CReco2::CloseWaveIn() {
    if (!m_hWaveIn) return;
    HWAVEIN hwi = m_hWaveIn;
    m_hWaveIn = nullptr;
    CheckMM(waveInReset(hwi), __LINE__);
    for (int i = 0; i < kBufferCount; ++i) waveInUnprepareHeader(hwi, &m_headers[i], sizeof(WAVEHDR));
    MMRESULT r = waveInClose(hwi);
    uint64_t end = kestrova::clock::monotonic_ms() + 10000;
    while (r == WAVERR_STILLPLAYING && kestrova::clock::monotonic_ms() < end) {
        kestrova::clock::sleep_ms(10);
        r = waveInClose(hwi);
    }
    CheckMM(r, __LINE__);
    m_held.clear();
    MSG msg;
    while (PeekMessageA(&msg, nullptr, MM_WIM_OPEN, MM_WIM_DATA, PM_REMOVE)) {
    }
}

void CReco2::FinEnregistrement() {
    if (!m_hWaveIn) return;
    m_bKeeping = FALSE;
    CloseWaveIn();
    if (IsAsrEngineLoaded() && m_hRecognizer) CheckLH(AsrApi().endUtterance(m_hRecognizer), __LINE__);
    if (m_nMode != kModeExercise) {
        ExtractUtterance();
        SaveRecording();
    }
}

LRESULT CReco2::OnWaveInData(WPARAM wParam, LPARAM lParam) {
    auto* h = reinterpret_cast<WAVEHDR*>(lParam);
    if (!m_hWaveIn || reinterpret_cast<HWAVEIN>(wParam) != m_hWaveIn || !h || !m_headers ||
        h < &m_headers[0] || h >= &m_headers[kBufferCount])
        return 0;
    // Only a buffer the input handed back holds samples not yet heard (one
    // held below may be told of twice).
    if ((h->dwFlags & WHDR_INQUEUE) || !(h->dwFlags & WHDR_DONE)) return 0;
    if (std::find(m_held.begin(), m_held.end(), h) == m_held.end()) m_held.push_back(h);
    // Inside one of our own loops nothing is heard, and nothing is lost
    // either: the buffers wait here, and the input keeps what it captures
    // meanwhile, until the loop is over; then all are heard in order.
    if (m_bBusy) return 0;
    while (!m_held.empty() && m_hWaveIn) {
        WAVEHDR* next = m_held.front();
        m_held.pop_front();
        if (!HearBuffer(next)) break;
    }
    return 0;
}

BOOL CReco2::EngineCount(DWORD id, DWORD& value) {
    DWORD size = sizeof value;
    return IsAsrEngineLoaded() && m_hRecognizer &&
           AsrApi().getParameter(m_hRecognizer, id, &value, &size) == kErrNone && size == sizeof value;
}

BOOL CReco2::KeptUtteranceFits(DWORD n) {
    // Until the samples handed on reach the ring's length no utterance in
    // them can be longer.
    if (m_nReceived + n - m_nStart < kRingSamples) return TRUE;
    // The engine may be far behind what it was handed: the utterance is as
    // long as the engine heard it, up to its end once it said so.
    DWORD ended = 0, heard = 0;
    const BOOL over = EngineCount(kParamSpeechEndedAt, ended) && ended > m_nStart && ended <= m_nReceived;
    if (!over && !EngineCount(kParamSamplesHeard, heard)) heard = m_nReceived + n;
    const DWORD reach = over ? ended : heard;
    if (reach >= m_nStart && reach - m_nStart >= kRingSamples) {
        // The ring is full of it: it ends at what the ring holds.
        m_bUtteranceOver = TRUE;
        m_nEnd = std::min(m_nReceived, m_nStart + kRingSamples - 1);
        return FALSE;
    }
    if (over) {
        m_bUtteranceOver = TRUE;
        m_nEnd = ended;
        return TRUE;
    }
    // An engine a whole minute behind: what it has still to hear is kept
    // no longer.
    if (m_nReceived + n - m_nStart > kHistorySamples) {
        m_bUtteranceOver = TRUE;
        m_nEnd = std::min(m_nReceived, m_nStart + kRingSamples - 1);
        return FALSE;
    }
    return TRUE;
}

void CReco2::EndTooLong(int step) {
    if (m_bRunning) AsrApi().stop(m_hRecognizer);
    m_bRunning = FALSE;
    m_bBusy = FALSE;
    FinEnregistrement();
    CheckEngine(step, kRecoErrTooLong, 0);
}

BOOL CReco2::HearBuffer(WAVEHDR* h) {
    m_bBusy = TRUE;
    auto done = [this] { m_bBusy = FALSE; };
    DWORD bytes = h->dwBytesRecorded > kBufferBytes ? kBufferBytes : h->dwBytesRecorded;
    if (!CheckLH(AsrApi().takeSamples(m_hRecognizer, h->lpData, bytes), __LINE__)) {
        done();
        return TRUE;
    }
    // Once the kept utterance is over, what follows is no part of it (the
    // engine hears no more in one utterance): only the decode is awaited.
    if (m_nMode != kModeExercise && m_ring && m_history) {
        const DWORD n = bytes / 2;
        if (m_bKeeping && !m_bUtteranceOver && !KeptUtteranceFits(n)) {
            EndTooLong(__LINE__);
            return FALSE;
        }
        if (!(m_bKeeping && m_bUtteranceOver)) {
            const short* in = reinterpret_cast<const short*>(h->lpData);
            for (DWORD i = 0; i < n; ++i) m_history[(m_nReceived + i) % kHistorySamples] = in[i];
        }
        // Counted even when not kept, as the engine counts what it is given.
        m_nReceived += n;
    }
    const MMRESULT requeued = m_hWaveIn ? waveInAddBuffer(m_hWaveIn, h, sizeof(WAVEHDR)) : MMSYSERR_NOERROR;
    if (requeued != MMSYSERR_NOERROR) {
        // An input that takes no buffer back hears nothing more: the
        // listening ends here rather than waiting for ever.
        if (m_bRunning) AsrApi().stop(m_hRecognizer);
        m_bRunning = FALSE;
        m_bBusy = FALSE;
        FinEnregistrement();
        CheckMM(requeued, __LINE__);
        return FALSE;
    }
    done();
    return TRUE;
}

LRESULT CReco2::OnAsrmIdle(WPARAM, LPARAM lParam) {
    if (m_bBusy) return 0;
    switch (LOWORD(lParam)) {
    case kStatusReset:
        m_bKeeping = m_bUtteranceOver = FALSE;
        m_nStart = m_nReceived;
        break;
    case kStatusSpeechBegins:
        m_bUtteranceOver = FALSE;
        if (m_nStartMode == 2) {
            // Where the engine heard speech begin, not where the samples
            // handed on have got to now: on a loaded machine the engine
            // hears them, and its word comes, seconds later.
            DWORD began = 0;
            if (!EngineCount(kParamSpeechBeganAt, began) || began == 0 || began > m_nReceived) began = m_nReceived;
            m_nStart = began < m_nBeforeSpeech ? 0 : began - m_nBeforeSpeech;
            const DWORD oldest = m_nReceived > kHistorySamples ? m_nReceived - kHistorySamples : 0;
            m_nStart = std::max(m_nStart, oldest);
            m_bKeeping = TRUE;
        }
        if (m_pOwner) m_pOwner->StartBlinkThread();
        break;
    case kStatusSpeechEnds:
        // The engine's own event, after its trailing silence: what follows
        // is no part of the utterance, so a decode that takes long on a
        // loaded machine never makes a short answer too long.
        if (m_bKeeping && !m_bUtteranceOver) {
            DWORD ended = 0;
            if (!EngineCount(kParamSpeechEndedAt, ended) || ended <= m_nStart || ended > m_nReceived)
                ended = m_nReceived;
            m_bUtteranceOver = TRUE;
            m_nEnd = ended;
            // Heard late, it may have run on past what the ring holds.
            if (ended - m_nStart >= kRingSamples) {
                m_nEnd = m_nStart + kRingSamples - 1;
                EndTooLong(__LINE__);
            }
        }
        break;
    default: break;
    }
    return 0;
}

// ----- the utterance -----------------------------------------------------------

void CReco2::ExtractUtterance() {
    m_nLength = 0;
    if (m_ring && m_history) {
        // Without speech, what came since the last reset, as much of its
        // end as the ring holds.
        const DWORD end = m_bUtteranceOver ? m_nEnd : m_nReceived;
        m_nLength = end >= m_nStart ? std::min(end - m_nStart, kRingSamples) : 0;
        const DWORD from = end - m_nLength;
        for (DWORD i = 0; i < m_nLength; ++i) m_ring[i] = m_history[(from + i) % kHistorySamples];
    }
    m_nStart = m_nEnd = m_nReceived = 0;
    m_bUtteranceOver = FALSE;
    if (m_ring && m_nLength > 0 && m_pOwner) m_pOwner->TrimRecording(*this, 100);
}

BOOL CReco2::GetRecordedSamples(short*& samples, DWORD& count, DWORD& rate, WORD& bytesPerSample) {
    if (!m_ring) return FALSE;
    samples = m_ring.get();
    count = m_nLength;
    rate = kRate;
    bytesPerSample = 2;
    return TRUE;
}

DWORD CReco2::SetSampleCount(DWORD count) {
    m_nLength = count > kRingSamples ? kRingSamples : count;
    return m_nLength;
}

void CReco2::WriteWaveHeader(BYTE* out, DWORD dataBytes) {
    kestrova::media::write_wave_header(out, kestrova::media::PcmSpec{kRate, 1, 16}, dataBytes);
}

BOOL CReco2::SaveRecording() {
    if (m_strWavePath.IsEmpty()) return FALSE;
    if (!m_ring || m_nLength == 0) {
        DeleteFileA(m_strWavePath);
        return FALSE;
    }
    if (m_pOwner) m_pOwner->NormalizeRecording(*this, 70, 4, 2);
    BYTE header[44];
    WriteWaveHeader(header, m_nLength * 2);
    CFile file;
    if (!file.Open(m_strWavePath, CFile::modeCreate | CFile::modeWrite)) return FALSE;
    try {
        file.Write(header, sizeof header);
        file.Write(m_ring.get(), m_nLength * 2);
        file.Close();
    } catch (CFileException* e) {
        const CaughtException owned(e);
        return FALSE;
    }
    return TRUE;
}
