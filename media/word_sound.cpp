/*
 * Turns a byte range of a wave file into a CSon's sample range, clamped to the data chunk.
 * PlayWordRange plays that sound and frees it through its unique_ptr.
 */
#include "media/word_sound.h"

#include <memory>

#include "platform/base/exceptions.h"
#include "platform/base/exception_owner.h"

CSon* CreateWordSoundFromRange(const CString& toutPath, DWORD soundStart, DWORD soundEnd) {
    if (soundEnd <= soundStart) return nullptr;
    std::unique_ptr<CSon> son;
    try {
        son = std::make_unique<CSon>(toutPath, 0, CSon::kOrdinary);
    } catch (CException* e) {
        const CaughtException owned(e);
        return nullptr;
    }
    if (!(son->m_wFlags & CSon::kFileRead)) return nullptr;
    // Offsets count from the first byte of the file; the sound counts
    // samples from the start of its data chunk.
    const DWORD data = son->GetDataOffset();
    const DWORD bps = son->m_nBytesPerSample;
    const DWORD dataEnd = data + son->m_nSamples * bps;
    // Clamping must come before the subtraction below: the offsets are unsigned, so a start lower
    // than data would wrap to a huge sample number.
    if (soundStart < data) soundStart = data;
    if (soundEnd > dataEnd) soundEnd = dataEnd;
    if (soundEnd <= soundStart) return nullptr;
    // With data at 44 and 2 bytes a sample, bytes 1044 to 3045 give first 500 and last 1500, a
    // length of 1000.
    const DWORD first = (soundStart - data) / bps;
    const DWORD last = (soundEnd - data) / bps;  // one past the word's last sample
    if (last <= first) return nullptr;
    son->m_nRangeStart = first;
    son->m_nRangeLength = last - first;
    son->m_nSegmentLength = son->m_nRangeLength;
    return son.release();
}

int PlayWordRange(const CString& toutPath, DWORD soundStart, DWORD soundEnd, int speed) {
    std::unique_ptr<CSon> son(CreateWordSoundFromRange(toutPath, soundStart, soundEnd));
    if (!son) return 0;
    UINT rate = speed == 1 ? 18000 : speed == 2 ? 15000 : 0;
    son->Play(rate, 0.0, 1.0, TRUE);
    return 1;
}
