#pragma once
// CSon: one sound, a mono 16-bit wave file or a range of it, played whole
// or in part, from memory (at any rate) or from the file through MCI.
#include <memory>

#include "platform/base/cstring.h"
#include "platform/base/object.h"
#include "platform/base/win_types.h"

class CSon : public CObject {
public:
    // Kind flags.
    enum : WORD {
        kOrdinary = 2,
        kOwnFile = 4,
        kOwnFileAttempt = 8,
        kInMemory = 16,
        kPlaying = 64,
        kFileRead = 128,
    };
    static constexpr UINT kRoom = 44;  // header room before the samples of an image

    // bytesPerSample 0: taken from the file. A missing file shows message
    // 4718 and leaves the flags 0; a file we cannot play throws a
    // CFileException (invalidFile).
    CSon(const CString& path, UINT bytesPerSample, WORD kind);
    ~CSon() override;
    CSon(const CSon&) = delete;
    CSon& operator=(const CSon&) = delete;

    BOOL Play(UINT rate, double from, double to, BOOL wait);
    BOOL Stop();
    double GetPosition();
    virtual int GetSample(DWORD index);
    BOOL SetSamples(const short* samples);
    BOOL LoadSamples();
    BOOL Unload();

    // Where the samples begin in the file (the "data" chunk's body).
    DWORD GetDataOffset() const { return m_dwDataOffset; }

    char m_szFile[MAX_PATH] = {};
    WORD m_wFlags = 0;
    UINT m_wDeviceID = 0;
    std::unique_ptr<BYTE[]> m_pImage;
    UINT m_nBytesPerSample = 2;
    DWORD m_nSamples = 0;
    DWORD m_nRate = 0;
    DWORD m_dwStartTick = 0;
    DWORD m_nSegmentStart = 0;
    DWORD m_nSegmentLength = 0;
    // The part of the file this sound stands for, in samples from the start
    // of the data; the glossary sets them (with the segment length).
    DWORD m_nRangeStart = 0;
    DWORD m_nRangeLength = 0;
    BYTE m_abSaved[kRoom] = {};

protected:
    BOOL ReadHeader(class CFile& file);
    BOOL ReadSamples();
    void WriteRiffHeader(DWORD count, DWORD rate, DWORD firstSample);
    BOOL PlayMci(BOOL wait);
    BOOL SendMci(LPCSTR name, UINT command, DWORD flags, void* params, BOOL wait);
    void RestoreSaved();
    void SaveAt(DWORD sample);
    void CloseDevice();

private:
    DWORD m_dwDataOffset = 0;
    DWORD m_nImageBytes = 0;
};
