#include "media/son.h"

#include <cstring>

#include "core/config/file_utils.h"
#include "display/widgets/information.h"
#include "media/exos.h"
#include "media/wave_waits.h"
#include "platform/base/byte_order.h"
#include "platform/base/exception_owner.h"
#include "platform/base/exceptions.h"
#include "platform/fs/file.h"
#include "platform/base/tick.h"
#include "platform/media/mmsystem.h"
#include "platform/media/riff_wave.h"
#include "platform/fs/windows_path.h"

namespace {

// Course sounds have always been read through two small fixed buffers: one
// for the format chunk, one for each chunk skipped before the samples. Larger
// chunks were refused, and so are they here, so that a course plays or
// refuses the same sound files wherever it runs.
constexpr uint32_t kMaxFormatChunk = 565;
constexpr uint32_t kMaxSkippedChunk = 550;

// The walk course sounds have always had: the format chunk first, the
// buffers' limits, and no pad byte after a chunk of odd size.
kestrova::media::WaveRules CourseSoundRules() {
    kestrova::media::WaveRules rules;
    rules.format_first = true;
    rules.max_format_bytes = kMaxFormatChunk;
    rules.max_skipped_chunk = kMaxSkippedChunk;
    rules.pad_odd_chunks = false;
    // Mono 16-bit only; a rate of 0 would divide every position by zero. The
    // format tag is not asked, as it never was: a mono 16-bit sound whose
    // header names another tag (an extensible header, say) keeps playing.
    rules.accept_format = [](const kestrova::media::WaveChunks& c) {
        return c.channels == 1 && c.bits == 16 && c.rate != 0;
    };
    return rules;
}

// A fraction of the range, truncated to a sample.
DWORD SampleOf(double fraction, DWORD length) { return static_cast<DWORD>(fraction * length); }

}  // namespace

CSon::CSon(const CString& path, UINT bytesPerSample, WORD kind) : m_wFlags(kind), m_nBytesPerSample(bytesPerSample) {
    if (!FileExists(path)) {
        CInformation::ShowMessageF(4718, kestrova::fs::shown_path(path), MB_OK, 0);
        m_wFlags = 0;
        return;
    }
    std::snprintf(m_szFile, sizeof m_szFile, "%s", static_cast<LPCSTR>(path));
    CFile file;
    if (!file.Open(m_szFile, CFile::modeRead | CFile::shareDenyWrite) || !ReadHeader(file))
        AfxThrowFileException(CFileException::invalidFile, -1, m_szFile);
    m_nRangeLength = m_nSamples;
    m_wFlags |= kFileRead;
}

CSon::~CSon() {
    Stop();
    CloseDevice();
    Unload();
    if ((m_wFlags & kFileRead) && (m_wFlags & (kOwnFile | kOwnFileAttempt))) {
        try {
            CFile::Remove(m_szFile);
        } catch (CException* raw) {
            CaughtException<> e(raw);  // a file already gone is what we wanted
        }
        m_wFlags &= ~kFileRead;
    }
}

BOOL CSon::ReadHeader(CFile& file) {
    const uint64_t length = file.GetLength();
    const auto read = [&file](uint64_t offset, void* out, size_t n) {
        file.Seek(static_cast<LONG>(offset), CFile::begin);
        return file.Read(out, static_cast<UINT>(n)) == n;
    };
    kestrova::media::WaveChunks chunks;
    if (kestrova::media::scan_wave(read, length, CourseSoundRules(), chunks) != kestrova::media::WaveFault::none)
        return FALSE;
    // Only 16-bit sounds are read, so a sample is always two bytes.
    m_nBytesPerSample = 2;
    m_nRate = chunks.rate;
    m_nSamples = static_cast<DWORD>(chunks.data_bytes / m_nBytesPerSample);
    m_dwDataOffset = static_cast<DWORD>(chunks.data_offset);
    return TRUE;
}

void CSon::WriteRiffHeader(DWORD count, DWORD rate, DWORD firstSample) {
    const kestrova::media::PcmSpec spec{rate, 1, static_cast<uint16_t>(m_nBytesPerSample * 8)};
    kestrova::media::write_wave_header(m_pImage.get() + firstSample * m_nBytesPerSample, spec, count * m_nBytesPerSample);
}

void CSon::SaveAt(DWORD sample) {
    m_nSegmentStart = sample;
    std::memcpy(m_abSaved, m_pImage.get() + sample * m_nBytesPerSample, kRoom);
}

void CSon::RestoreSaved() {
    std::memcpy(m_pImage.get() + m_nSegmentStart * m_nBytesPerSample, m_abSaved, kRoom);
}

BOOL CSon::ReadSamples() {
    CFile file;
    if (!file.Open(m_szFile, CFile::modeRead | CFile::shareDenyWrite)) return FALSE;
    // The samples are read from the data chunk wherever it starts, not from
    // byte 44.
    const DWORD wanted = m_nRangeLength * m_nBytesPerSample;
    try {
        file.Seek(static_cast<LONG>(m_dwDataOffset + m_nRangeStart * m_nBytesPerSample), CFile::begin);
        if (file.Read(m_pImage.get() + kRoom, wanted) != wanted) return FALSE;
    } catch (CException* raw) {
        CaughtException<> e(raw);
        return FALSE;
    }
    m_nSegmentStart = 0;
    WriteRiffHeader(m_nRangeLength, m_nRate, 0);
    SaveAt(0);
    return TRUE;
}

BOOL CSon::LoadSamples() {
    if (m_wFlags & kInMemory) return TRUE;
    if (!(m_wFlags & kFileRead)) return FALSE;
    // The range the glossary set must lie inside the file's data.
    if (m_nRangeStart > m_nSamples || m_nRangeLength > m_nSamples - m_nRangeStart) return FALSE;
    m_nImageBytes = m_nRangeLength * m_nBytesPerSample + kRoom;
    m_pImage.reset(new (std::nothrow) BYTE[m_nImageBytes]);
    if (!m_pImage) return FALSE;
    if (!ReadSamples()) {
        m_pImage.reset();
        return FALSE;
    }
    m_wFlags |= kInMemory;
    return TRUE;
}

BOOL CSon::SetSamples(const short* samples) {
    if (m_wFlags & kInMemory) return TRUE;
    if (m_nBytesPerSample != 2 || !samples) return FALSE;
    m_nImageBytes = m_nSamples * 2 + kRoom;
    m_pImage.reset(new (std::nothrow) BYTE[m_nImageBytes]);
    if (!m_pImage) return FALSE;
    m_nSegmentStart = 0;
    WriteRiffHeader(m_nSamples, m_nRate, 0);
    std::memcpy(m_pImage.get() + kRoom, samples, size_t{m_nSamples} * 2);
    SaveAt(0);
    // The image holds the whole sound: the range is all of it.
    m_nRangeStart = 0;
    m_nRangeLength = m_nSamples;
    m_wFlags |= kInMemory;
    return TRUE;
}

BOOL CSon::Unload() {
    if (!(m_wFlags & kInMemory)) return FALSE;
    if (m_wFlags & kPlaying) Stop();
    m_pImage.reset();
    m_nImageBytes = 0;
    m_wFlags &= ~kInMemory;
    return TRUE;
}

BOOL CSon::Play(UINT rate, double from, double to, BOOL wait) {
    if (from == to) return FALSE;
    // A segment that runs backwards or outside the range would wrap round
    // as an unsigned length.
    if (!(from >= 0.0 && to <= 1.0 && from < to)) return FALSE;
    if (CExos* exos = CExos::Current()) exos->StopSound();
    if (rate != 0) LoadSamples();
    if (m_wFlags & kInMemory) {
        RestoreSaved();
        DWORD start = SampleOf(from, m_nRangeLength);
        DWORD length = SampleOf(to, m_nRangeLength) - start;
        SaveAt(start);
        m_nSegmentLength = length;
        WriteRiffHeader(length, rate ? rate : m_nRate, start);
        m_wFlags |= kPlaying;
        m_dwStartTick = GetTickCount();
        return PlaySoundChecked(reinterpret_cast<LPCSTR>(m_pImage.get() + start * m_nBytesPerSample),
                                SND_MEMORY | SND_NODEFAULT | (wait ? 0 : SND_ASYNC));
    }
    if (!(m_wFlags & kFileRead)) return FALSE;
    m_nSegmentStart = SampleOf(from, m_nRangeLength);
    m_nSegmentLength = SampleOf(to, m_nRangeLength) - m_nSegmentStart;
    return PlayMci(wait);
}

BOOL CSon::SendMci(LPCSTR name, UINT command, DWORD flags, void* params, BOOL wait) {
    MCI_GENERIC_PARMS generic{};
    MCIERROR r = mciSendCommandA(m_wDeviceID, command, flags | (wait ? MCI_WAIT : 0),
                                 reinterpret_cast<DWORD_PTR>(params ? params : &generic));
    if (r == 0) return TRUE;
    char text[256];
    mciGetErrorStringA(r, text, sizeof text);
    CInformation::ShowMessageTitled(CString("MCI_") + name, text, MB_OK | MB_ICONEXCLAMATION, 0);
    return FALSE;
}

BOOL CSon::PlayMci(BOOL wait) {
    m_dwStartTick = GetTickCount();
    const bool wasOpen = m_wDeviceID != 0;
    if (!wasOpen) {
        MCI_OPEN_PARMSA open{};
        open.lpstrDeviceType = "waveaudio";
        open.lpstrElementName = m_szFile;
        if (!SendMci("OPEN", MCI_OPEN, MCI_OPEN_TYPE | MCI_OPEN_ELEMENT, &open, TRUE)) return FALSE;
        m_wDeviceID = open.wDeviceID;
        MCI_SET_PARMS set{};
        set.dwTimeFormat = MCI_FORMAT_SAMPLES;
        if (!SendMci("SET", MCI_SET, MCI_SET_TIME_FORMAT, &set, TRUE)) return FALSE;
    }
    MCI_PLAY_PARMS play{};
    DWORD flags = 0;
    if (m_nSegmentLength != m_nSamples) {
        play.dwFrom = m_nRangeStart + m_nSegmentStart;
        play.dwTo = play.dwFrom + m_nSegmentLength;
        flags = MCI_FROM | MCI_TO;
    } else if (wasOpen) {
        play.dwFrom = 1;
        flags = MCI_FROM;
    }
    m_wFlags |= kPlaying;
    return SendMci("PLAY", MCI_PLAY, flags, &play, wait);
}

void CSon::CloseDevice() {
    if (!m_wDeviceID) return;
    SendMci("STOP", MCI_STOP, 0, nullptr, TRUE);
    SendMci("CLOSE", MCI_CLOSE, 0, nullptr, TRUE);
    m_wDeviceID = 0;
}

BOOL CSon::Stop() {
    if (!(m_wFlags & kPlaying)) return TRUE;
    m_wFlags &= ~kPlaying;
    m_dwStartTick = 0;
    if (m_wDeviceID)
        CloseDevice();
    else
        sndPlaySoundA(nullptr, 0);
    return TRUE;
}

double CSon::GetPosition() {
    if (!(m_wFlags & kPlaying)) return -1.0;
    if (m_wDeviceID) {
        MCI_STATUS_PARMS status{};
        status.dwItem = MCI_STATUS_POSITION;
        if (!SendMci("STATUS", MCI_STATUS, MCI_STATUS_ITEM, &status, FALSE)) return -1.0;
        // The end is the segment's last sample reached or passed, or a device
        // no longer playing: one that stops a few samples short (or was
        // stopped by another caller) would otherwise never report it.
        bool ended = status.dwReturn >= m_nRangeStart + m_nSegmentStart + m_nSegmentLength;
        if (!ended) {
            MCI_STATUS_PARMS mode{};
            mode.dwItem = MCI_STATUS_MODE;
            ended = !SendMci("STATUS", MCI_STATUS, MCI_STATUS_ITEM, &mode, FALSE) || mode.dwReturn != MCI_MODE_PLAY;
        }
        if (!ended) return m_nSamples ? static_cast<double>(status.dwReturn) / m_nSamples : -1.0;
        Sleep(200);
        CloseDevice();
        m_wFlags &= ~kPlaying;
        return -1.0;
    }
    // From memory: time against the rate of the segment's own header.
    const BYTE* h = m_pImage.get() + m_nSegmentStart * m_nBytesPerSample;
    DWORD rate = kestrova::load_le32(h + 24);
    double d = rate ? m_nSegmentLength * 1000.0 / rate : 0.0;
    double p = d > 0 ? (GetTickCount() - m_dwStartTick) / d : 1.0;
    if (p < 1.0 && m_nRangeLength) return (p * m_nSegmentLength + m_nSegmentStart) / m_nRangeLength;
    sndPlaySoundA(nullptr, 0);
    m_wFlags &= ~kPlaying;
    return -1.0;
}

int CSon::GetSample(DWORD index) {
    if (index >= m_nRangeLength || !LoadSamples()) return 0;
    const DWORD at = kRoom + index * m_nBytesPerSample;
    if (at + m_nBytesPerSample > m_nImageBytes) return 0;
    const DWORD headerAt = m_nSegmentStart * m_nBytesPerSample;
    BYTE b[2];
    for (UINT k = 0; k < 2; ++k) {
        DWORD byte = at + k;
        // Bytes under the current segment's header are in the saved copy.
        b[k] = byte >= headerAt && byte < headerAt + kRoom ? m_abSaved[byte - headerAt] : m_pImage[byte];
    }
    return static_cast<short>(kestrova::load_le16(b));
}
