/*
 * Plays the part of one sound mixer with two destinations, speakers and recording, behind the
 * mixer API. A constant table describes the lines and controls; their values sit in a single State
 * under its mutex, apart from the atomic item count of the speakers' mute. The query and set calls
 * check the object through resolve, look up a line or control in the table, then copy descriptions
 * out or move values in or out of State. playback_gain and recording_gain turn those values into
 * factors, so a control set through the API shows in the next gain read.
 */
#include "platform/media/software_mixer.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <set>

#include "platform/media/mmsystem.h"

namespace kestrova::media {

namespace {

constexpr DWORD kMax = 65535;

struct Control {
    DWORD id;
    DWORD type;
    const char* name;
    DWORD items;  // 0: a plain control
};

// control_count tells how many of the two slots are in use; connections is the number of source
// rows under a destination, and 0 for a source.
struct Line {
    DWORD destination;
    DWORD source;  // kNoSource for a destination
    DWORD component;
    const char* name;
    Control controls[2];
    DWORD control_count;
    DWORD connections;
};

constexpr DWORD kNoSource = 0xFFFFFFFFu;
constexpr DWORD kMuxItems = 2;

// Order matters: kMuxLines refers to rows 5 and 6 by position, and a lookup by component type
// takes the first match. A new source row also needs its destination's connections raised.
const Line kLines[] = {
    {0, kNoSource, MIXERLINE_COMPONENTTYPE_DST_SPEAKERS, "Speakers",
     {{1, MIXERCONTROL_CONTROLTYPE_VOLUME, "Volume", 0}, {2, MIXERCONTROL_CONTROLTYPE_MUTE, "Mute", 0}}, 2, 3},
    {0, 0, MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT, "Wave",
     {{3, MIXERCONTROL_CONTROLTYPE_VOLUME, "Volume", 0}, {4, MIXERCONTROL_CONTROLTYPE_MUTE, "Mute", 0}}, 2, 0},
    {0, 1, MIXERLINE_COMPONENTTYPE_SRC_LINE, "Line In",
     {{5, MIXERCONTROL_CONTROLTYPE_VOLUME, "Volume", 0}, {6, MIXERCONTROL_CONTROLTYPE_MUTE, "Mute", 0}}, 2, 0},
    {0, 2, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Microphone",
     {{7, MIXERCONTROL_CONTROLTYPE_VOLUME, "Volume", 0}, {8, MIXERCONTROL_CONTROLTYPE_MUTE, "Mute", 0}}, 2, 0},
    {1, kNoSource, MIXERLINE_COMPONENTTYPE_DST_WAVEIN, "Recording",
     {{9, MIXERCONTROL_CONTROLTYPE_VOLUME, "Volume", 0}, {10, MIXERCONTROL_CONTROLTYPE_MUX, "Recording Source", kMuxItems}},
     2, 2},
    {1, 0, MIXERLINE_COMPONENTTYPE_SRC_LINE, "Line In", {{11, MIXERCONTROL_CONTROLTYPE_VOLUME, "Volume", 0}, {}}, 1, 0},
    {1, 1, MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE, "Microphone",
     {{12, MIXERCONTROL_CONTROLTYPE_VOLUME, "Volume", 0}, {13, MIXERCONTROL_CONTROLTYPE_ONOFF, "Microphone On", 0}}, 2, 0},
};
// Must equal the highest control id in kLines: ids index State::values, which this sizes, and slot
// 0 goes unused.
constexpr DWORD kControlCount = 13;
// The selector's items: the recording sources in order.
const int kMuxLines[kMuxItems] = {5, 6};

// Destination in the high word, source in the low one, 0xFFFF for the destination itself: Speakers
// is 0x0000FFFF, Recording 0x0001FFFF and its Microphone 0x00010001.
DWORD line_id(const Line& l) { return (l.destination << 16) | (l.source == kNoSource ? 0xFFFFu : l.source); }

// Tests may make the speakers' mute (2) a switch of several items.
constexpr DWORD kMuteId = 2;
constexpr DWORD kMaxSwitchItems = 8;
// Atomic because items_of reads it without the State mutex.
std::atomic<DWORD> g_muteItems{0};

// A control's item count (0: a plain control).
DWORD items_of(const Control& c) { return c.id == kMuteId ? g_muteItems.load() : c.items; }

struct State {
    std::mutex mutex;
    DWORD mute[kMaxSwitchItems] = {};  // the speakers' mute, per item, when it has items
    DWORD values[kControlCount + 1];  // by control id; the selector's in mux
    DWORD mux[kMuxItems];
    std::set<uintptr_t> open_handles;
    // Only counts up, and reset leaves it alone, so a closed handle's value is not handed out
    // again.
    uintptr_t next_handle = 1;
    State() { reset(); }
    // Takes no lock: the constructor needs none and reset_software_mixer already holds the mutex.
    // Open handles survive a reset.
    void reset() {
        for (DWORD id = 1; id <= kControlCount; ++id) values[id] = 0;
        for (DWORD id : {1u, 3u, 5u, 7u, 9u, 11u, 12u}) values[id] = kMax;
        // The microphone switch starts on and the selector on its second item, the microphone, so
        // recording_gain starts at 1.
        values[13] = 1;
        mux[0] = 0;
        mux[1] = 1;
        for (DWORD& m : mute) m = 0;
    }
};
State& state() {
    static State s;
    return s;
}

// Results point into kLines and stay valid for the whole run; owner is left alone when nothing
// matches.
const Control* find_control(DWORD id, const Line** owner = nullptr) {
    for (const Line& l : kLines)
        for (DWORD i = 0; i < l.control_count; ++i)
            if (l.controls[i].id == id) {
                if (owner) *owner = &l;
                return &l.controls[i];
            }
    return nullptr;
}

void copy_name(char* out, size_t size, const char* name) {
    // strncpy writes no terminator when the name fills the space; clearing first and copying at
    // most size - 1 keeps the last byte zero. size must be at least 1.
    std::memset(out, 0, size);
    std::strncpy(out, name, size - 1);
}

// The device a mixer object names, or an error.
MMRESULT resolve(HMIXEROBJ obj, DWORD flags) {
    // The top four bits say what kind of object obj is; the query bits below them are left to the
    // caller.
    DWORD kind = flags & 0xF0000000u;
    auto value = reinterpret_cast<uintptr_t>(obj);
    if (kind == MIXER_OBJECTF_HMIXER) {
        State& s = state();
        // Held only inside resolve. The mutex is not recursive, so callers must take it after
        // resolve returns, not before.
        std::lock_guard g(s.mutex);
        return s.open_handles.count(value) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
    }
    if (kind == MIXER_OBJECTF_MIXER || kind == MIXER_OBJECTF_WAVEOUT || kind == MIXER_OBJECTF_WAVEIN)
        return value == 0 || value == WAVE_MAPPER ? MMSYSERR_NOERROR : MMSYSERR_BADDEVICEID;
    return MMSYSERR_INVALFLAG;
}

void fill_line(const Line& l, MIXERLINEA* out) {
    DWORD cb = out->cbStruct;
    std::memset(out, 0, sizeof *out);
    out->cbStruct = cb;
    out->dwDestination = l.destination;
    // A destination reports source 0, the same as a first source; the SOURCE flag in fdwLine tells
    // them apart.
    out->dwSource = l.source == kNoSource ? 0 : l.source;
    out->dwLineID = line_id(l);
    out->fdwLine = MIXERLINE_LINEF_ACTIVE | (l.source == kNoSource ? 0 : MIXERLINE_LINEF_SOURCE);
    out->dwComponentType = l.component;
    out->cChannels = 1;
    out->cConnections = l.connections;
    out->cControls = l.control_count;
    copy_name(out->szShortName, sizeof out->szShortName, l.name);
    copy_name(out->szName, sizeof out->szName, l.name);
    bool wave_in = l.destination == 1;
    out->Target.dwType = (l.component == MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT || l.component == 4) ? MIXERLINE_TARGETTYPE_WAVEOUT
                         : (wave_in && l.source == kNoSource)                                   ? MIXERLINE_TARGETTYPE_WAVEIN
                                                                                                : MIXERLINE_TARGETTYPE_UNDEFINED;
    copy_name(out->Target.szPname, sizeof out->Target.szPname, "Kestrova Mixer");
}

void fill_control(const Control& c, MIXERCONTROLA* out) {
    std::memset(out, 0, sizeof *out);
    out->cbStruct = sizeof *out;
    out->dwControlID = c.id;
    out->dwControlType = c.type;
    const DWORD items = items_of(c);
    out->fdwControl = items ? MIXERCONTROL_CONTROLF_UNIFORM | MIXERCONTROL_CONTROLF_MULTIPLE : 0;
    out->cMultipleItems = items;
    copy_name(out->szShortName, sizeof out->szShortName, c.name);
    copy_name(out->szName, sizeof out->szName, c.name);
    if (c.type == MIXERCONTROL_CONTROLTYPE_VOLUME) {
        out->Bounds.u.dwMaximum = kMax;
        out->Metrics.cSteps = 65536;
    } else {
        out->Bounds.u.dwMaximum = 1;
        out->Metrics.cSteps = 2;
    }
    if (c.type == MIXERCONTROL_CONTROLTYPE_MUX) out->Metrics.cSteps = c.items;
}

float level(DWORD v) { return static_cast<float>(v) / static_cast<float>(kMax); }

}  // namespace

// The Speakers and Wave volumes multiply, so 32768 on both gives about 0.25. The playback Line In
// and Microphone controls have no part in it.
float playback_gain() {
    State& s = state();
    std::lock_guard g(s.mutex);
    // values[2] also covers a mute of several items, because setting them stores their OR there.
    if (s.values[2] || s.values[4]) return 0.f;
    return level(s.values[1]) * level(s.values[3]);
}

float recording_gain() {
    State& s = state();
    std::lock_guard g(s.mutex);
    // mux[1] is the microphone. With Line In selected the gain is 0, whatever its volume.
    if (!s.mux[1] || !s.values[13]) return 0.f;
    return level(s.values[9]) * level(s.values[12]);
}

void reset_software_mixer() {
    State& s = state();
    std::lock_guard g(s.mutex);
    s.reset();
    // The item count lives outside State, so State::reset does not touch it.
    g_muteItems = 0;
}

void set_software_mixer_mute_items(DWORD items) {
    State& s = state();
    std::lock_guard g(s.mutex);
    // The cap is the size of State::mute, which keeps loops over the item count inside that array.
    // 0 brings back the plain mute.
    g_muteItems = std::min(items, kMaxSwitchItems);
    for (DWORD& m : s.mute) m = 0;
    s.values[kMuteId] = 0;
}

}  // namespace kestrova::media

using namespace kestrova::media;

UINT mixerGetNumDevs() { return 1; }

MMRESULT mixerGetDevCapsA(UINT_PTR device, MIXERCAPSA* caps, UINT size) {
    if (!caps || size < sizeof *caps) return MMSYSERR_INVALPARAM;
    if (device != 0) {
        // A handle of an open mixer names device 0 as well.
        State& s = state();
        std::lock_guard g(s.mutex);
        if (!s.open_handles.count(device)) return MMSYSERR_BADDEVICEID;
    }
    std::memset(caps, 0, sizeof *caps);
    copy_name(caps->szPname, sizeof caps->szPname, "Kestrova Mixer");
    caps->vDriverVersion = 0x0100;
    caps->cDestinations = 2;
    return MMSYSERR_NOERROR;
}

MMRESULT mixerOpen(LPHMIXER phmx, UINT device, DWORD_PTR, DWORD_PTR, DWORD flags) {
    if (!phmx) return MMSYSERR_INVALPARAM;
    if ((flags & 0xF0000000u) == MIXER_OBJECTF_MIXER && device != 0) return MMSYSERR_BADDEVICEID;
    State& s = state();
    std::lock_guard g(s.mutex);
    // Handle values stay clear of device ids 0 and 1.
    uintptr_t h = 0x4D580000u + s.next_handle++;
    // The first handle is 0x4D580001. resolve and mixerGetDevCapsA accept a handle only while it
    // is in this set.
    s.open_handles.insert(h);
    *phmx = reinterpret_cast<HMIXER>(h);
    return MMSYSERR_NOERROR;
}

MMRESULT mixerClose(HMIXER hmx) {
    State& s = state();
    std::lock_guard g(s.mutex);
    // erase returns how many it removed, so a second close of the same handle reports an invalid
    // one.
    return s.open_handles.erase(reinterpret_cast<uintptr_t>(hmx)) ? MMSYSERR_NOERROR : MMSYSERR_INVALHANDLE;
}

// The struct is both question and answer: the fields the query names are read first, then
// fill_line overwrites them with the row found.
MMRESULT mixerGetLineInfoA(HMIXEROBJ obj, MIXERLINEA* line, DWORD flags) {
    if (MMRESULT r = resolve(obj, flags)) return r;
    if (!line || line->cbStruct < sizeof *line) return MMSYSERR_INVALPARAM;
    const Line* found = nullptr;
    switch (flags & MIXER_GETLINEINFOF_QUERYMASK) {
    case MIXER_GETLINEINFOF_DESTINATION:
        for (const Line& l : kLines)
            if (l.source == kNoSource && l.destination == line->dwDestination) found = &l;
        if (!found) return MMSYSERR_INVALPARAM;
        break;
    case MIXER_GETLINEINFOF_SOURCE:
        for (const Line& l : kLines)
            if (l.source != kNoSource && l.destination == line->dwDestination && l.source == line->dwSource) found = &l;
        if (!found) return MMSYSERR_INVALPARAM;
        break;
    case MIXER_GETLINEINFOF_LINEID:
        for (const Line& l : kLines)
            if (line_id(l) == line->dwLineID) found = &l;
        if (!found) return MIXERR_INVALLINE;
        break;
    case MIXER_GETLINEINFOF_COMPONENTTYPE:
        // The Line In and Microphone types occur under both destinations; !found keeps the first
        // row, the playback one.
        for (const Line& l : kLines)
            if (!found && l.component == line->dwComponentType) found = &l;
        if (!found) return MIXERR_INVALLINE;
        break;
    default:
        return MMSYSERR_INVALFLAG;
    }
    fill_line(*found, line);
    return MMSYSERR_NOERROR;
}

MMRESULT mixerGetLineControlsA(HMIXEROBJ obj, MIXERLINECONTROLSA* controls, DWORD flags) {
    if (MMRESULT r = resolve(obj, flags)) return r;
    if (!controls || controls->cbStruct < sizeof *controls || controls->cbmxctrl < sizeof(MIXERCONTROLA) ||
        !controls->pamxctrl)
        return MMSYSERR_INVALPARAM;
    DWORD query = flags & MIXER_GETLINECONTROLSF_QUERYMASK;
    if (query == MIXER_GETLINECONTROLSF_ONEBYID) {
        const Line* owner = nullptr;
        const Control* c = find_control(controls->dwControlID, &owner);
        if (!c) return MIXERR_INVALCONTROL;
        controls->dwLineID = line_id(*owner);
        fill_control(*c, controls->pamxctrl);
        return MMSYSERR_NOERROR;
    }
    const Line* line = nullptr;
    for (const Line& l : kLines)
        if (line_id(l) == controls->dwLineID) line = &l;
    if (!line) return MIXERR_INVALLINE;
    if (query == MIXER_GETLINECONTROLSF_ALL) {
        // The count must match exactly, since the loop below fills that many entries of the
        // caller's array, cbmxctrl bytes apart.
        if (controls->cControls != line->control_count) return MMSYSERR_INVALPARAM;
        auto* out = reinterpret_cast<uint8_t*>(controls->pamxctrl);
        for (DWORD i = 0; i < line->control_count; ++i)
            fill_control(line->controls[i], reinterpret_cast<MIXERCONTROLA*>(out + i * controls->cbmxctrl));
        return MMSYSERR_NOERROR;
    }
    if (query == MIXER_GETLINECONTROLSF_ONEBYTYPE) {
        for (DWORD i = 0; i < line->control_count; ++i)
            if (line->controls[i].type == controls->dwControlType) {
                fill_control(line->controls[i], controls->pamxctrl);
                return MMSYSERR_NOERROR;
            }
        return MIXERR_INVALCONTROL;
    }
    return MMSYSERR_INVALFLAG;
}

MMRESULT mixerGetControlDetailsA(HMIXEROBJ obj, MIXERCONTROLDETAILS* d, DWORD flags) {
    if (MMRESULT r = resolve(obj, flags)) return r;
    if (!d || d->cbStruct < sizeof *d || !d->paDetails || d->cChannels == 0) return MMSYSERR_INVALPARAM;
    const Line* owner = nullptr;
    const Control* c = find_control(d->dwControlID, &owner);
    if (!c) return MIXERR_INVALCONTROL;
    const DWORD multiple = items_of(*c);
    DWORD items = multiple ? multiple : 1;
    // A control with items demands its exact count; a plain one ignores cMultipleItems and is
    // treated as one item.
    if (multiple && d->cMultipleItems != multiple) return MMSYSERR_INVALPARAM;
    auto* out = static_cast<uint8_t*>(d->paDetails);
    State& s = state();
    std::lock_guard g(s.mutex);
    switch (flags & MIXER_GETCONTROLDETAILSF_QUERYMASK) {
    case MIXER_GETCONTROLDETAILSF_VALUE:
        if (d->cbDetails < sizeof(DWORD)) return MMSYSERR_INVALPARAM;
        // A uniform control answers the same value on every channel asked.
        for (DWORD ch = 0; ch < d->cChannels; ++ch)
            for (DWORD i = 0; i < items; ++i) {
                // Three stores: the selector has items in the table, the speakers' mute only
                // through g_muteItems, and the rest keep one value by id.
                DWORD v = c->items ? s.mux[i] : multiple ? s.mute[i] : s.values[c->id];
                // Items lie together within a channel: with 3 items and 4-byte details, item 2 of
                // channel 1 lands at (1 * 3 + 2) * 4 = 20. The caller's buffer must hold cChannels
                // * items entries.
                std::memcpy(out + (ch * items + i) * d->cbDetails, &v, sizeof v);
            }
        return MMSYSERR_NOERROR;
    case MIXER_GETCONTROLDETAILSF_LISTTEXT: {
        // Tests the table's own count, so the speakers' mute has no list text even as a switch of
        // several items.
        if (!c->items || d->cbDetails < sizeof(MIXERCONTROLDETAILS_LISTTEXTA)) return MMSYSERR_INVALPARAM;
        for (DWORD i = 0; i < items; ++i) {
            MIXERCONTROLDETAILS_LISTTEXTA t{};
            const Line& src = kLines[kMuxLines[i]];
            t.dwParam1 = line_id(src);
            t.dwParam2 = src.component;
            copy_name(t.szName, sizeof t.szName, src.name);
            std::memcpy(out + i * d->cbDetails, &t, sizeof t);
        }
        return MMSYSERR_NOERROR;
    }
    default:
        return MMSYSERR_INVALFLAG;
    }
}

MMRESULT mixerSetControlDetails(HMIXEROBJ obj, MIXERCONTROLDETAILS* d, DWORD flags) {
    if (MMRESULT r = resolve(obj, flags)) return r;
    if ((flags & MIXER_SETCONTROLDETAILSF_QUERYMASK) != MIXER_SETCONTROLDETAILSF_VALUE) return MMSYSERR_INVALFLAG;
    if (!d || d->cbStruct < sizeof *d || !d->paDetails || d->cChannels == 0 || d->cbDetails < sizeof(DWORD))
        return MMSYSERR_INVALPARAM;
    const Control* c = find_control(d->dwControlID);
    if (!c) return MIXERR_INVALCONTROL;
    const DWORD multiple = items_of(*c);
    if (multiple && d->cMultipleItems != multiple) return MMSYSERR_INVALPARAM;
    const auto* in = static_cast<const uint8_t*>(d->paDetails);
    // Indexes by item only, so the first channel's values apply to the whole control. memcpy asks
    // no alignment of the caller's buffer.
    auto value_at = [&](DWORD i) {
        DWORD v;
        std::memcpy(&v, in + i * d->cbDetails, sizeof v);
        return v;
    };
    State& s = state();
    std::lock_guard g(s.mutex);
    if (c->type == MIXERCONTROL_CONTROLTYPE_MUX) {
        // A selector records from exactly one source.
        DWORD selected = 0;
        // Counted before anything is stored: {0, 1} passes, while {1, 1} and {0, 0} are refused
        // with the old selection intact.
        for (DWORD i = 0; i < c->items; ++i) selected += value_at(i) ? 1 : 0;
        if (selected != 1) return MIXERR_INVALVALUE;
        for (DWORD i = 0; i < c->items; ++i) s.mux[i] = value_at(i) ? 1 : 0;
    } else if (c->type == MIXERCONTROL_CONTROLTYPE_VOLUME) {
        // Too large a volume is capped, not refused: 70000 becomes 65535.
        s.values[c->id] = std::min<DWORD>(value_at(0), kMax);
    } else if (multiple) {
        for (DWORD i = 0; i < multiple; ++i) s.mute[i] = value_at(i) ? 1 : 0;
        // playback_gain looks at values[2] alone, so the items are folded into it: {0, 1, 0}
        // silences the speakers.
        s.values[c->id] = 0;
        for (DWORD i = 0; i < multiple; ++i) s.values[c->id] |= s.mute[i];
    } else {
        s.values[c->id] = value_at(0) ? 1 : 0;
    }
    return MMSYSERR_NOERROR;
}
