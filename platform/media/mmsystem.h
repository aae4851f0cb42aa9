/*
 * Gives code written against the Windows multimedia API the names it needs, as declarations plus
 * one-line inline forwards to the A-suffixed calls. Data travels in caller-supplied blocks:
 * WAVEHDR buffers for the wave devices, parameter blocks for MCI commands, and sized structures
 * for the mixer. Flag words tell which fields of a block count, and one bit can mean different
 * things to different commands, so a flag has to be read beside its call. Wave use runs open,
 * prepare, write or add, then reset, unprepare and close.
 */
#pragma once
// The multimedia library's types, constants and calls as callers know them:
// wave output and input, the memory/file sound player, MCI and the mixer.
// Values are the documented Windows ones, since callers store and compare
// them (MIXER.SER keeps control types and ids).
#include <vector>

#include "platform/base/win_types.h"

using MMRESULT = UINT;
using MCIERROR = DWORD;
using MCIDEVICEID = UINT;
using MMVERSION = UINT;
using HWAVEOUT = struct HWAVEOUT__*;
using HWAVEIN = struct HWAVEIN__*;
using HMIXER = struct HMIXER__*;
using HMIXEROBJ = struct HMIXEROBJ__*;
using LPHWAVEOUT = HWAVEOUT*;
using LPHWAVEIN = HWAVEIN*;
using LPHMIXER = HMIXER*;

// ---- results
#define MMSYSERR_NOERROR 0
// Wave and mixer results share one number space: general errors from 1, wave errors from 32, mixer
// errors from 1024. The MCI codes begin above 256 and stay below 1024, so the groups do not
// collide.
#define MMSYSERR_ERROR 1
#define MMSYSERR_BADDEVICEID 2
#define MMSYSERR_NOTENABLED 3
#define MMSYSERR_ALLOCATED 4
#define MMSYSERR_INVALHANDLE 5
#define MMSYSERR_NODRIVER 6
#define MMSYSERR_NOMEM 7
#define MMSYSERR_NOTSUPPORTED 8
#define MMSYSERR_BADERRNUM 9
#define MMSYSERR_INVALFLAG 10
#define MMSYSERR_INVALPARAM 11
#define WAVERR_BADFORMAT 32
#define WAVERR_STILLPLAYING 33
#define WAVERR_UNPREPARED 34
#define WAVERR_SYNC 35
#define MIXERR_INVALLINE 1024
#define MIXERR_INVALCONTROL 1025
#define MIXERR_INVALVALUE 1026

// ---- window messages of the devices
#define MM_MCINOTIFY 0x3B9
// The WOM and WIM values serve both callback styles: as the window message under CALLBACK_WINDOW
// and as the message argument of a WAVECALLBACK under CALLBACK_FUNCTION.
#define MM_WOM_OPEN 0x3BB
#define MM_WOM_CLOSE 0x3BC
#define MM_WOM_DONE 0x3BD
#define MM_WIM_OPEN 0x3BE
#define MM_WIM_CLOSE 0x3BF
#define MM_WIM_DATA 0x3C0
#define MM_MIXM_LINE_CHANGE 0x3D0
#define MM_MIXM_CONTROL_CHANGE 0x3D1

// ---- wave devices
#define WAVE_MAPPER (static_cast<UINT>(-1))
// A query asks whether the format is accepted without opening the device. WAVE_FORMAT_PCM below
// has the same value, 1, but belongs in wFormatTag and is not an open flag.
#define WAVE_FORMAT_QUERY 0x0001
#define WAVE_ALLOWSYNC 0x0002
#define WAVE_FORMAT_PCM 1
// Mask first and then compare for equality: CALLBACK_FUNCTION (0x30000) contains the
// CALLBACK_WINDOW bit (0x10000), so a plain bit test would take a function for a window.
#define CALLBACK_TYPEMASK 0x00070000u
#define CALLBACK_NULL 0x00000000u
#define CALLBACK_WINDOW 0x00010000u
#define CALLBACK_FUNCTION 0x00030000u

#define WHDR_DONE 0x00000001u
// These bits live together in WAVEHDR::dwFlags, so a change to one must keep the others. The loop
// bits mark the first and last block of a repeated run, whose count is dwLoops of the first.
#define WHDR_PREPARED 0x00000002u
#define WHDR_BEGINLOOP 0x00000004u
#define WHDR_ENDLOOP 0x00000008u
#define WHDR_INQUEUE 0x00000010u

#pragma pack(push, 1)
// Packed to 18 bytes to match the Windows layout. With natural alignment the trailing WORD would
// be padded to 20, and the assertion below would fail.
struct WAVEFORMATEX {
    WORD wFormatTag;
    WORD nChannels;
    DWORD nSamplesPerSec;
    // For PCM this is nSamplesPerSec * nBlockAlign, and nBlockAlign is nChannels * wBitsPerSample
    // / 8. Mono 16-bit at 22050 Hz gives 2 bytes a frame and 44100 bytes a second.
    DWORD nAvgBytesPerSec;
    WORD nBlockAlign;
    WORD wBitsPerSample;
    WORD cbSize;
};
#pragma pack(pop)
static_assert(sizeof(WAVEFORMATEX) == 18);
using LPWAVEFORMATEX = WAVEFORMATEX*;
using LPCWAVEFORMATEX = const WAVEFORMATEX*;

// One buffer lent to a wave device. The header and the memory at lpData belong to the caller and
// must outlive the time they are queued, until WHDR_DONE is set.
struct WAVEHDR {
    LPSTR lpData;
    DWORD dwBufferLength;
    // Meaningful for input: how much of dwBufferLength was filled, which can be less when
    // recording stops early.
    DWORD dwBytesRecorded;
    DWORD_PTR dwUser;
    DWORD dwFlags;
    DWORD dwLoops;
    WAVEHDR* lpNext;
    DWORD_PTR reserved;
};
using LPWAVEHDR = WAVEHDR*;

#define TIME_MS 0x0001
#define TIME_SAMPLES 0x0002
#define TIME_BYTES 0x0004
// wType selects the live member of the union. The caller sets the unit it wants before asking for
// a position, and must read wType again afterwards, as a device may answer in another unit.
struct MMTIME {
    UINT wType;
    union {
        DWORD ms;
        DWORD sample;
        DWORD cb;
        DWORD ticks;
    } u;
};
using LPMMTIME = MMTIME*;

// A CALLBACK_FUNCTION callback: (handle, message, instance, param1, param2).
using WAVECALLBACK = void (*)(HANDLE, UINT, DWORD_PTR, DWORD_PTR, DWORD_PTR);

UINT waveOutGetNumDevs();
// The callback argument is a window handle or a function address according to the CALLBACK_ bits
// in flags; instance is handed back to a callback function unchanged.
MMRESULT waveOutOpen(LPHWAVEOUT phwo, UINT device, LPCWAVEFORMATEX format, DWORD_PTR callback,
                     DWORD_PTR instance, DWORD flags);
// The size argument of the header calls is sizeof(WAVEHDR). A header is prepared before it is
// written and unprepared once the device has given it back, otherwise WAVERR_STILLPLAYING applies.
MMRESULT waveOutPrepareHeader(HWAVEOUT hwo, LPWAVEHDR hdr, UINT size);
MMRESULT waveOutUnprepareHeader(HWAVEOUT hwo, LPWAVEHDR hdr, UINT size);
MMRESULT waveOutWrite(HWAVEOUT hwo, LPWAVEHDR hdr, UINT size);
MMRESULT waveOutReset(HWAVEOUT hwo);
MMRESULT waveOutClose(HWAVEOUT hwo);
MMRESULT waveOutGetPosition(HWAVEOUT hwo, LPMMTIME time, UINT size);

UINT waveInGetNumDevs();
MMRESULT waveInOpen(LPHWAVEIN phwi, UINT device, LPCWAVEFORMATEX format, DWORD_PTR callback,
                    DWORD_PTR instance, DWORD flags);
MMRESULT waveInPrepareHeader(HWAVEIN hwi, LPWAVEHDR hdr, UINT size);
MMRESULT waveInUnprepareHeader(HWAVEIN hwi, LPWAVEHDR hdr, UINT size);
MMRESULT waveInAddBuffer(HWAVEIN hwi, LPWAVEHDR hdr, UINT size);
MMRESULT waveInStart(HWAVEIN hwi);
MMRESULT waveInStop(HWAVEIN hwi);
MMRESULT waveInReset(HWAVEIN hwi);
MMRESULT waveInClose(HWAVEIN hwi);
MMRESULT waveInGetPosition(HWAVEIN hwi, LPMMTIME time, UINT size);

// ---- the sound player
#define SND_SYNC 0x0000u
// SND_SYNC is 0 and cannot be tested as a bit: a synchronous call is one without SND_ASYNC.
#define SND_ASYNC 0x0001u
#define SND_NODEFAULT 0x0002u
#define SND_MEMORY 0x0004u
#define SND_LOOP 0x0008u
#define SND_NOSTOP 0x0010u
#define SND_NOWAIT 0x00002000u
#define SND_ALIAS 0x00010000u
#define SND_FILENAME 0x00020000u
// Contains the SND_MEMORY bit (0x0004), so a test for a resource must compare the whole value, and
// must come before a test for a memory sound.
#define SND_RESOURCE 0x00040004u
#define SND_PURGE 0x0040u

BOOL sndPlaySoundA(LPCSTR sound, UINT flags);
BOOL PlaySoundA(LPCSTR sound, HMODULE module, DWORD flags);
// The unsuffixed names are inline functions rather than macros, so they obey scope and do not
// rewrite the same word elsewhere.
inline BOOL sndPlaySound(LPCSTR s, UINT f) { return sndPlaySoundA(s, f); }

// A short tone whose pitch follows the icon bits of `type` (MB_ICONHAND,
// MB_ICONQUESTION, MB_ICONEXCLAMATION, MB_ICONASTERISK, MB_OK; 0xFFFFFFFF
// the plain beep), played beside any sound; returns at once.
BOOL MessageBeep(UINT type);
namespace kestrova::media {
// The beeps asked for under the headless backend, oldest first.
std::vector<UINT> beeps_heard();
// Takes the same mutex under which MessageBeep records, so it may run beside a beep. Lists already
// returned by beeps_heard are copies and keep their contents.
void clear_beeps_heard();
}  // namespace kestrova::media
inline BOOL PlaySound(LPCSTR s, HMODULE m, DWORD f) { return PlaySoundA(s, m, f); }

// ---- MCI
#define MCI_OPEN 0x0803
#define MCI_CLOSE 0x0804
#define MCI_PLAY 0x0806
#define MCI_SEEK 0x0807
#define MCI_STOP 0x0808
#define MCI_SET 0x080D
#define MCI_STATUS 0x0814

// These low bits are common to the commands, while values from 0x100 up are reused: 0x100 is
// MCI_OPEN_SHAREABLE, MCI_SEEK_TO_START or MCI_STATUS_ITEM, depending on the message sent.
#define MCI_NOTIFY 0x00000001u
#define MCI_WAIT 0x00000002u
#define MCI_FROM 0x00000004u
#define MCI_TO 0x00000008u
#define MCI_OPEN_SHAREABLE 0x00000100u
#define MCI_OPEN_ELEMENT 0x00000200u
#define MCI_OPEN_ALIAS 0x00000400u
// Used with MCI_OPEN_TYPE: lpstrDeviceType then carries a numeric type id instead of a string, and
// must not be dereferenced.
#define MCI_OPEN_TYPE_ID 0x00001000u
#define MCI_OPEN_TYPE 0x00002000u
#define MCI_SEEK_TO_START 0x00000100u
#define MCI_SEEK_TO_END 0x00000200u
#define MCI_SET_TIME_FORMAT 0x00000400u
#define MCI_STATUS_ITEM 0x00000100u

// Items go in dwItem and are compared as whole numbers, not as bits: MCI_STATUS_FORMAT-style
// values such as 6 and 7 would otherwise match several entries.
#define MCI_STATUS_LENGTH 0x00000001u
#define MCI_STATUS_POSITION 0x00000002u
#define MCI_STATUS_MODE 0x00000004u
#define MCI_STATUS_TIME_FORMAT 0x00000006u
#define MCI_STATUS_READY 0x00000007u

// The time format gives the unit of later from, to, length and position values: at 22050 Hz, one
// second is 1000 in milliseconds and 22050 in samples.
#define MCI_FORMAT_MILLISECONDS 0
#define MCI_FORMAT_BYTES 8
#define MCI_FORMAT_SAMPLES 9

#define MCI_MODE_NOT_READY 524
#define MCI_MODE_STOP 525
#define MCI_MODE_PLAY 526
#define MCI_MODE_RECORD 527
#define MCI_MODE_SEEK 528
#define MCI_MODE_PAUSE 529
#define MCI_MODE_OPEN 530

// Outcome codes carried by MM_MCINOTIFY, not command flags, although MCI_NOTIFY_SUCCESSFUL equals
// MCI_NOTIFY.
#define MCI_NOTIFY_SUCCESSFUL 0x0001
#define MCI_NOTIFY_SUPERSEDED 0x0002
#define MCI_NOTIFY_ABORTED 0x0004
#define MCI_NOTIFY_FAILURE 0x0008

#define MCI_ALL_DEVICE_ID (static_cast<MCIDEVICEID>(-1))

// MCI codes are offsets from 256, for instance 275 for MCIERR_FILE_NOT_FOUND and 306 for
// MCIERR_DEVICE_NOT_INSTALLED. Zero is success, as render_midi_file returns it.
#define MCIERR_BASE 256
#define MCIERR_INVALID_DEVICE_ID (MCIERR_BASE + 1)
#define MCIERR_UNRECOGNIZED_KEYWORD (MCIERR_BASE + 3)
#define MCIERR_UNRECOGNIZED_COMMAND (MCIERR_BASE + 5)
#define MCIERR_HARDWARE (MCIERR_BASE + 6)
#define MCIERR_INVALID_DEVICE_NAME (MCIERR_BASE + 7)
#define MCIERR_OUT_OF_MEMORY (MCIERR_BASE + 8)
#define MCIERR_DEVICE_OPEN (MCIERR_BASE + 9)
#define MCIERR_CANNOT_LOAD_DRIVER (MCIERR_BASE + 10)
#define MCIERR_MISSING_COMMAND_STRING (MCIERR_BASE + 11)
#define MCIERR_PARAM_OVERFLOW (MCIERR_BASE + 12)
#define MCIERR_BAD_INTEGER (MCIERR_BASE + 14)
#define MCIERR_MISSING_PARAMETER (MCIERR_BASE + 17)
#define MCIERR_UNSUPPORTED_FUNCTION (MCIERR_BASE + 18)
#define MCIERR_FILE_NOT_FOUND (MCIERR_BASE + 19)
#define MCIERR_DEVICE_NOT_READY (MCIERR_BASE + 20)
#define MCIERR_INTERNAL (MCIERR_BASE + 21)
#define MCIERR_EXTENSION_NOT_FOUND (MCIERR_BASE + 25)
#define MCIERR_OUTOFRANGE (MCIERR_BASE + 26)
#define MCIERR_FLAGS_NOT_COMPATIBLE (MCIERR_BASE + 28)
#define MCIERR_DEVICE_TYPE_REQUIRED (MCIERR_BASE + 31)
#define MCIERR_DUPLICATE_ALIAS (MCIERR_BASE + 33)
#define MCIERR_BAD_CONSTANT (MCIERR_BASE + 34)
#define MCIERR_MISSING_DEVICE_NAME (MCIERR_BASE + 36)
#define MCIERR_BAD_TIME_FORMAT (MCIERR_BASE + 37)
#define MCIERR_INVALID_FILE (MCIERR_BASE + 40)
#define MCIERR_NULL_PARAMETER_BLOCK (MCIERR_BASE + 41)
#define MCIERR_EXTRA_CHARACTERS (MCIERR_BASE + 49)
#define MCIERR_DEVICE_NOT_INSTALLED (MCIERR_BASE + 50)
#define MCIERR_NO_INTEGER (MCIERR_BASE + 56)
#define MCIERR_WAVE_OUTPUTSINUSE (MCIERR_BASE + 64)
#define MCIERR_SEQ_NOMIDIPRESENT (MCIERR_BASE + 87)

// The common head of the MCI blocks: each of them starts with dwCallback, so the window to notify
// can be read before the command's own layout is known. Keep that member first.
struct MCI_GENERIC_PARMS {
    DWORD_PTR dwCallback;
};
struct MCI_OPEN_PARMSA {
    DWORD_PTR dwCallback;
    MCIDEVICEID wDeviceID;
    LPCSTR lpstrDeviceType;
    LPCSTR lpstrElementName;
    LPCSTR lpstrAlias;
};
// dwFrom and dwTo count only when MCI_FROM and MCI_TO are set. Zero is a valid position, so the
// value alone cannot show that a field was left out.
struct MCI_PLAY_PARMS {
    DWORD_PTR dwCallback;
    DWORD dwFrom;
    DWORD dwTo;
};
struct MCI_SEEK_PARMS {
    DWORD_PTR dwCallback;
    DWORD dwTo;
};
struct MCI_SET_PARMS {
    DWORD_PTR dwCallback;
    DWORD dwTimeFormat;
    DWORD dwAudio;
};
struct MCI_STATUS_PARMS {
    DWORD_PTR dwCallback;
    // Pointer-sized because an answer can be a window handle (MCI_DGV_STATUS_HWND), not just a
    // number.
    DWORD_PTR dwReturn;
    DWORD dwItem;
    DWORD dwTrack;
};
using MCI_OPEN_PARMS = MCI_OPEN_PARMSA;

// ---- MCI digital video (the command forms of the video devices)
#define MCI_GETDEVCAPS 0x080B
#define MCI_PAUSE 0x0809
#define MCI_BREAK 0x0811
#define MCI_CUE 0x0830
#define MCI_REALIZE 0x0840
#define MCI_WINDOW 0x0841
#define MCI_PUT 0x0842
#define MCI_WHERE 0x0843
#define MCI_RESUME 0x0855
#define MCI_SETVIDEO 0x0876

#define MCI_STATUS_START 0x00000200u
#define MCI_DGV_STATUS_HWND 0x00004001u

// Bits from 0x10000 up are reused between the video commands: 0x20000 is a parent window on open,
// a source rectangle for put and where, and the speed for set.
#define MCI_DGV_OPEN_WS 0x00010000u
#define MCI_DGV_OPEN_PARENT 0x00020000u
#define MCI_DGV_RECT 0x00010000u
#define MCI_DGV_PUT_SOURCE 0x00020000u
#define MCI_DGV_PUT_DESTINATION 0x00040000u
#define MCI_DGV_PUT_WINDOW 0x00200000u
#define MCI_DGV_PUT_CLIENT 0x00400000u
#define MCI_DGV_WHERE_SOURCE 0x00020000u
#define MCI_DGV_WHERE_DESTINATION 0x00040000u
#define MCI_DGV_WHERE_WINDOW 0x00200000u
#define MCI_DGV_WINDOW_HWND 0x00010000u
#define MCI_DGV_WINDOW_STATE 0x00040000u
#define MCI_DGV_WINDOW_DEFAULT 0x00000000u
#define MCI_DGV_SET_SPEED 0x00020000u
#define MCI_DGV_CUE_INPUT 0x00010000u
#define MCI_DGV_CUE_OUTPUT 0x00020000u
#define MCI_DGV_REALIZE_NORM 0x00010000u
#define MCI_DGV_REALIZE_BKGD 0x00020000u
#define MCI_DGV_SETVIDEO_ITEM 0x00100000u
#define MCI_DGV_SETVIDEO_VALUE 0x01000000u
#define MCI_DGV_SETVIDEO_PALHANDLE 0x00004007u
#define MCI_MCIAVI_PLAY_WINDOW 0x01000000u
#define MCI_MCIAVI_PLAY_FULLSCREEN 0x02000000u
#define MCI_BREAK_KEY 0x00000100u
#define MCI_BREAK_HWND 0x00000200u
#define MCI_BREAK_OFF 0x00000400u

#define MCI_GETDEVCAPS_ITEM 0x00000100u
#define MCI_GETDEVCAPS_CAN_RECORD 0x00000001u
#define MCI_GETDEVCAPS_HAS_AUDIO 0x00000002u
#define MCI_GETDEVCAPS_HAS_VIDEO 0x00000003u
#define MCI_GETDEVCAPS_DEVICE_TYPE 0x00000004u
#define MCI_GETDEVCAPS_USES_FILES 0x00000005u
#define MCI_GETDEVCAPS_COMPOUND_DEVICE 0x00000006u
#define MCI_GETDEVCAPS_CAN_EJECT 0x00000007u
#define MCI_GETDEVCAPS_CAN_PLAY 0x00000008u
#define MCI_GETDEVCAPS_CAN_SAVE 0x00000009u
#define MCI_DGV_GETDEVCAPS_CAN_TEST 0x00004009u
#define MCI_DEVTYPE_WAVEFORM_AUDIO 522
#define MCI_DEVTYPE_SEQUENCER 523
#define MCI_DEVTYPE_DIGITAL_VIDEO 520

#define MCI_MODE_SEEKING MCI_MODE_SEEK

// Derives from the plain open block, so the shared fields stay in front and code that knows just
// MCI_OPEN_PARMSA can still read them. The two additions count under MCI_DGV_OPEN_WS and
// MCI_DGV_OPEN_PARENT.
struct MCI_DGV_OPEN_PARMSA : MCI_OPEN_PARMSA {
    DWORD dwStyle;
    HWND hWndParent;
};
// Rectangles of the digital-video commands: left, top, width, height (the
// last two in right and bottom).
struct MCI_DGV_RECT_PARMS {
    DWORD_PTR dwCallback;
    RECT rc;
};
// MCI_DGV_WINDOW_HWND makes hWnd count and MCI_DGV_WINDOW_STATE makes nCmdShow count. A null hWnd
// equals MCI_DGV_WINDOW_DEFAULT.
struct MCI_DGV_WINDOW_PARMSA {
    DWORD_PTR dwCallback;
    HWND hWnd;
    UINT nCmdShow;
    LPCSTR lpstrText;
};
// Begins with the same three members as MCI_SET_PARMS, so the time format is found in the same
// place in both.
struct MCI_DGV_SET_PARMS {
    DWORD_PTR dwCallback;
    DWORD dwTimeFormat;
    DWORD dwAudio;
    DWORD dwFileFormat;
    DWORD dwSpeed;
};
struct MCI_DGV_CUE_PARMS {
    DWORD_PTR dwCallback;
    DWORD dwTo;
};
struct MCI_GETDEVCAPS_PARMS {
    DWORD_PTR dwCallback;
    DWORD dwReturn;
    DWORD dwItem;
};
struct MCI_DGV_SETVIDEO_PARMS {
    DWORD_PTR dwCallback;
    DWORD dwItem;
    DWORD dwValue;
};
struct MCI_BREAK_PARMS {
    DWORD_PTR dwCallback;
    int nVirtKey;
    HWND hwndBreak;
};

MCIERROR mciSendStringA(LPCSTR command, LPSTR return_string, UINT return_length, HWND callback);
// params is the address of the block that fits the message, passed as an integer. Nothing checks
// the match at compile time, so the wrong block type would be read with the wrong layout.
MCIERROR mciSendCommandA(MCIDEVICEID device, UINT message, DWORD_PTR flags, DWORD_PTR params);
BOOL mciGetErrorStringA(MCIERROR error, LPSTR text, UINT length);
MCIDEVICEID mciGetDeviceIDA(LPCSTR device);
inline MCIERROR mciSendString(LPCSTR c, LPSTR r, UINT n, HWND h) { return mciSendStringA(c, r, n, h); }
inline MCIERROR mciSendCommand(MCIDEVICEID d, UINT m, DWORD_PTR f, DWORD_PTR p) { return mciSendCommandA(d, m, f, p); }
inline BOOL mciGetErrorString(MCIERROR e, LPSTR t, UINT n) { return mciGetErrorStringA(e, t, n); }

// ---- the mixer
#define MIXER_SHORT_NAME_CHARS 16
#define MIXER_LONG_NAME_CHARS 64
#define MAXPNAMELEN 32

// These high bits say what kind of value the HMIXEROBJ argument holds. They share the flags word
// with the query values below, which sit in the low four bits.
#define MIXER_OBJECTF_HANDLE 0x80000000u
#define MIXER_OBJECTF_MIXER 0x00000000u
#define MIXER_OBJECTF_HMIXER (MIXER_OBJECTF_HANDLE | MIXER_OBJECTF_MIXER)
#define MIXER_OBJECTF_WAVEOUT 0x10000000u
#define MIXER_OBJECTF_WAVEIN 0x20000000u

#define MIXER_GETLINEINFOF_DESTINATION 0x00000000u
#define MIXER_GETLINEINFOF_SOURCE 0x00000001u
#define MIXER_GETLINEINFOF_LINEID 0x00000002u
#define MIXER_GETLINEINFOF_COMPONENTTYPE 0x00000003u
// Strips the object kind from the flags: 0x80000003 & 0xF leaves 3, a query by component type on a
// mixer handle. The query values are numbers, so compare them after masking.
#define MIXER_GETLINEINFOF_QUERYMASK 0x0000000Fu

#define MIXER_GETLINECONTROLSF_ALL 0x00000000u
#define MIXER_GETLINECONTROLSF_ONEBYID 0x00000001u
#define MIXER_GETLINECONTROLSF_ONEBYTYPE 0x00000002u
#define MIXER_GETLINECONTROLSF_QUERYMASK 0x0000000Fu

#define MIXER_GETCONTROLDETAILSF_VALUE 0x00000000u
#define MIXER_GETCONTROLDETAILSF_LISTTEXT 0x00000001u
#define MIXER_GETCONTROLDETAILSF_QUERYMASK 0x0000000Fu
#define MIXER_SETCONTROLDETAILSF_VALUE 0x00000000u
#define MIXER_SETCONTROLDETAILSF_QUERYMASK 0x0000000Fu

#define MIXERLINE_LINEF_ACTIVE 0x00000001u
#define MIXERLINE_LINEF_SOURCE 0x80000000u

#define MIXERLINE_COMPONENTTYPE_DST_SPEAKERS 4
#define MIXERLINE_COMPONENTTYPE_DST_WAVEIN 7
#define MIXERLINE_COMPONENTTYPE_SRC_LINE 4098
#define MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE 4099
#define MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT 4104

#define MIXERLINE_TARGETTYPE_UNDEFINED 0
#define MIXERLINE_TARGETTYPE_WAVEOUT 1
#define MIXERLINE_TARGETTYPE_WAVEIN 2

#define MIXERCONTROL_CONTROLF_UNIFORM 0x00000001u
#define MIXERCONTROL_CONTROLF_MULTIPLE 0x00000002u
#define MIXERCONTROL_CONTROLF_DISABLED 0x80000000u

// Compared whole: the mute and on/off types differ just in their low bits.
#define MIXERCONTROL_CONTROLTYPE_VOLUME 0x50030001u
#define MIXERCONTROL_CONTROLTYPE_MUTE 0x20010002u
#define MIXERCONTROL_CONTROLTYPE_ONOFF 0x20010001u
#define MIXERCONTROL_CONTROLTYPE_MUX 0x71010001u

struct MIXERCAPSA {
    WORD wMid;
    WORD wPid;
    MMVERSION vDriverVersion;
    CHAR szPname[MAXPNAMELEN];
    DWORD fdwSupport;
    DWORD cDestinations;
};
// cbStruct is set by the caller before the call. The query kind decides which other field is
// input: dwDestination, dwDestination with dwSource, dwLineID or dwComponentType.
struct MIXERLINEA {
    DWORD cbStruct;
    DWORD dwDestination;
    DWORD dwSource;
    DWORD dwLineID;
    DWORD fdwLine;
    DWORD_PTR dwUser;
    DWORD dwComponentType;
    DWORD cChannels;
    DWORD cConnections;
    DWORD cControls;
    CHAR szShortName[MIXER_SHORT_NAME_CHARS];
    CHAR szName[MIXER_LONG_NAME_CHARS];
    struct {
        DWORD dwType;
        DWORD dwDeviceID;
        WORD wMid;
        WORD wPid;
        MMVERSION vDriverVersion;
        CHAR szPname[MAXPNAMELEN];
    } Target;
};
struct MIXERCONTROLA {
    DWORD cbStruct;
    DWORD dwControlID;
    DWORD dwControlType;
    DWORD fdwControl;
    DWORD cMultipleItems;
    CHAR szShortName[MIXER_SHORT_NAME_CHARS];
    CHAR szName[MIXER_LONG_NAME_CHARS];
    // Signed and unsigned views of the same range; the control type tells which applies. The
    // reserved array keeps the union at six DWORDs whichever view is used.
    union {
        struct {
            LONG lMinimum;
            LONG lMaximum;
        } s;
        struct {
            DWORD dwMinimum;
            DWORD dwMaximum;
        } u;
        DWORD dwReserved[6];
    } Bounds;
    union {
        DWORD cSteps;
        DWORD cbCustomData;
        DWORD dwReserved[6];
    } Metrics;
};
// The caller supplies the array at pamxctrl: cControls elements of cbmxctrl bytes, where cbmxctrl
// is sizeof(MIXERCONTROLA).
struct MIXERLINECONTROLSA {
    DWORD cbStruct;
    DWORD dwLineID;
    // One slot for both searches: an id under ONEBYID, a type under ONEBYTYPE.
    union {
        DWORD dwControlID;
        DWORD dwControlType;
    };
    DWORD cControls;
    DWORD cbmxctrl;
    MIXERCONTROLA* pamxctrl;
};
// paDetails points to a caller's array of values. cbDetails is the size of one element, not of the
// array: a multiplexer with one channel and three items takes three MIXERCONTROLDETAILS_BOOLEAN
// entries.
struct MIXERCONTROLDETAILS {
    DWORD cbStruct;
    DWORD dwControlID;
    DWORD cChannels;
    union {
        HWND hwndOwner;
        DWORD cMultipleItems;
    };
    DWORD cbDetails;
    LPVOID paDetails;
};
struct MIXERCONTROLDETAILS_UNSIGNED {
    DWORD dwValue;
};
struct MIXERCONTROLDETAILS_BOOLEAN {
    LONG fValue;
};
// One entry per item for a LISTTEXT query, giving the names that match the value entries by
// position.
struct MIXERCONTROLDETAILS_LISTTEXTA {
    DWORD dwParam1;
    DWORD dwParam2;
    CHAR szName[MIXER_LONG_NAME_CHARS];
};
using MIXERLINE = MIXERLINEA;
using MIXERCONTROL = MIXERCONTROLA;
using MIXERLINECONTROLS = MIXERLINECONTROLSA;
using MIXERCAPS = MIXERCAPSA;
using MIXERCONTROLDETAILS_LISTTEXT = MIXERCONTROLDETAILS_LISTTEXTA;
using LPMIXERLINE = MIXERLINEA*;
using LPMIXERCONTROL = MIXERCONTROLA*;
using LPMIXERLINECONTROLS = MIXERLINECONTROLSA*;
using LPMIXERCONTROLDETAILS = MIXERCONTROLDETAILS*;

UINT mixerGetNumDevs();
MMRESULT mixerGetDevCapsA(UINT_PTR device, MIXERCAPSA* caps, UINT size);
MMRESULT mixerOpen(LPHMIXER phmx, UINT device, DWORD_PTR callback, DWORD_PTR instance, DWORD flags);
MMRESULT mixerClose(HMIXER hmx);
MMRESULT mixerGetLineInfoA(HMIXEROBJ obj, MIXERLINEA* line, DWORD flags);
MMRESULT mixerGetLineControlsA(HMIXEROBJ obj, MIXERLINECONTROLSA* controls, DWORD flags);
MMRESULT mixerGetControlDetailsA(HMIXEROBJ obj, MIXERCONTROLDETAILS* details, DWORD flags);
MMRESULT mixerSetControlDetails(HMIXEROBJ obj, MIXERCONTROLDETAILS* details, DWORD flags);
inline MMRESULT mixerGetDevCaps(UINT_PTR d, MIXERCAPSA* c, UINT n) { return mixerGetDevCapsA(d, c, n); }
inline MMRESULT mixerGetLineInfo(HMIXEROBJ o, MIXERLINEA* l, DWORD f) { return mixerGetLineInfoA(o, l, f); }
inline MMRESULT mixerGetLineControls(HMIXEROBJ o, MIXERLINECONTROLSA* c, DWORD f) {
    return mixerGetLineControlsA(o, c, f);
}
inline MMRESULT mixerGetControlDetails(HMIXEROBJ o, MIXERCONTROLDETAILS* d, DWORD f) {
    return mixerGetControlDetailsA(o, d, f);
}
