/*
 * Reads the sound card's controls through the Windows mixer API, keeps their values in a file
 * while other levels are in force, and writes them back. SaveUserSettings walks the speaker and
 * recording lines of the mixers it can open, Collect turns their controls into CElementMixer
 * objects, and these reach the file before ApplyLevels changes a volume. RestoreUserSettings loads
 * the file, removes it and sends the values back. The methods share one handle, m_hMixer: a public
 * method has it opened, the private helpers work on it, and it is closed again before the method
 * returns. The record volume methods depend on the two source flags Init sets.
 */
#include "media/mixer_state.h"

#include <algorithm>
#include <atomic>
#include <cstdio>

#include "platform/fs/archive.h"
#include "platform/fs/archive_collections.h"
#include "platform/base/exceptions.h"
#include "platform/fs/file.h"
#include "platform/fs/native_file.h"
#include "platform/base/exception_owner.h"
#include "platform/base/host_slot.h"

IMPLEMENT_SERIAL(CElementMixer, CObject, 1)

void CElementMixer::Serialize(CArchive& ar) {
    // Values come first in the archive, then the four fields, and both branches must keep that
    // order. Types, maximum and steps are not stored, so an element loaded from a file has them at
    // 0: enough for writing values back, but ApplyLevels needs freshly collected elements.
    SerializeCollection(ar, m_values);
    if (ar.IsStoring())
        ar << m_dwMixer << m_dwControlID << m_dwKind << m_dwItems;
    else
        ar >> m_dwMixer >> m_dwControlID >> m_dwKind >> m_dwItems;
}

namespace {

std::atomic<int> g_defaultVolume{8};
kestrova::HostSlot<MixerHost> g_mixer_host;

// The host is looked up on every call, so a newly installed one counts from the next read.
int ReadVolume() { return GetMixerHost().GetVolume(); }
void WriteVolume(int v) { GetMixerHost().SetVolume(v); }
BOOL LineInEnabled() { return GetMixerHost().LineInEnable(); }

// A switch or selector keeps a value per item, as restoring writes them back.
void KeepItems(CElementMixer& e, DWORD items, const std::vector<DWORD>& values) {
    // A plain switch arrives with items 0 and one value, a selector with as many values as items;
    // WriteValues expects the same pairing on the way back.
    e.m_dwKind = 1;
    e.m_dwItems = items;
    for (DWORD v : values) e.m_values.Add(v);
}

// The array holds bare pointers, so emptying it alone would leak the elements.
void FreeElements(CObArray& elements) {
    for (INT_PTR i = 0; i < elements.GetSize(); ++i) delete elements[i];
    elements.RemoveAll();
}

}  // namespace

CMixer g_Mixer;

// For g_Mixer this runs during static initialisation, and a failure goes unreported: it shows as
// both source flags staying 0.
CMixer::CMixer() { Init(); }

int MixerHost::GetVolume() { return g_defaultVolume.load(); }
void MixerHost::SetVolume(int volume) { g_defaultVolume.store(volume); }

MixerHost& GetMixerHost() { return g_mixer_host.get(); }
void SetMixerHost(MixerHost* host) { g_mixer_host.set(host); }

// Overwrites m_hMixer without closing it, so a caller must have closed the former handle. The
// handle is null after a failure, which lets the other methods use it as the test for an open
// mixer.
BOOL CMixer::Open(UINT device) {
    m_nLastResult = mixerOpen(&m_hMixer, device, 0, 0, MIXER_OBJECTF_MIXER);
    if (m_nLastResult != MMSYSERR_NOERROR) m_hMixer = nullptr;
    return m_hMixer != nullptr;
}

void CMixer::Close() {
    if (m_hMixer) mixerClose(m_hMixer);
    m_hMixer = nullptr;
}

BOOL CMixer::ReadControls(const MIXERLINEA& line, std::vector<MIXERCONTROLA>& controls) {
    controls.assign(line.cControls, MIXERCONTROLA{});
    // A line without controls is a success with an empty list; there is nothing to ask the driver
    // for.
    if (line.cControls == 0) return TRUE;
    MIXERLINECONTROLSA lc{};
    lc.cbStruct = sizeof lc;
    lc.dwLineID = line.dwLineID;
    lc.cControls = line.cControls;
    lc.cbmxctrl = sizeof(MIXERCONTROLA);
    lc.pamxctrl = controls.data();
    m_nLastResult = mixerGetLineControlsA(Obj(), &lc, MIXER_OBJECTF_HMIXER | MIXER_GETLINECONTROLSF_ALL);
    return m_nLastResult == MMSYSERR_NOERROR;
}

namespace {

// A control's details on one channel: `items` entries of `size` bytes at
// `data` (one for a plain control, `items` 0).
MIXERCONTROLDETAILS ItemDetails(DWORD controlId, DWORD items, void* data, DWORD size) {
    // With one channel the driver treats all channels of the line as one, so a stereo volume is
    // read and written as a single value. The structure merely points at `data`, which must
    // outlive the call and hold `size` bytes per item, or one entry when `items` is 0.
    MIXERCONTROLDETAILS d{};
    d.cbStruct = sizeof d;
    d.dwControlID = controlId;
    d.cChannels = 1;
    d.cMultipleItems = items;
    d.cbDetails = size;
    d.paDetails = data;
    return d;
}

}  // namespace

BOOL CMixer::ReadValue(DWORD controlId, DWORD& value) {
    std::vector<DWORD> values;
    if (!ReadValues(controlId, 0, values)) return FALSE;
    value = values[0];
    return TRUE;
}

BOOL CMixer::ReadValues(DWORD controlId, DWORD items, std::vector<DWORD>& values) {
    // The vector gets its size before the call and keeps it when the call fails; Collect relies on
    // this to store zeros for an unreadable switch.
    values.assign(items ? items : 1, 0);
    MIXERCONTROLDETAILS d = ItemDetails(controlId, items, values.data(), sizeof(DWORD));
    m_nLastResult = mixerGetControlDetailsA(Obj(), &d, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_VALUE);
    return m_nLastResult == MMSYSERR_NOERROR;
}

// Fetches the item descriptions and then the values in the same item order, so texts[i] describes
// values[i]. In a selector's description dwParam2 is the component type of the source line, which
// is how callers recognise the microphone.
BOOL CMixer::ReadSelector(const MIXERCONTROLA& control, std::vector<MIXERCONTROLDETAILS_LISTTEXTA>& texts,
                          std::vector<DWORD>& values) {
    DWORD items = control.cMultipleItems;
    if (items == 0) return FALSE;
    texts.assign(items, MIXERCONTROLDETAILS_LISTTEXTA{});
    MIXERCONTROLDETAILS d =
        ItemDetails(control.dwControlID, items, texts.data(), sizeof(MIXERCONTROLDETAILS_LISTTEXTA));
    m_nLastResult = mixerGetControlDetailsA(Obj(), &d, MIXER_OBJECTF_HMIXER | MIXER_GETCONTROLDETAILSF_LISTTEXT);
    if (m_nLastResult != MMSYSERR_NOERROR) return FALSE;
    return ReadValues(control.dwControlID, items, values);
}

BOOL CMixer::WriteValues(DWORD controlId, DWORD items, const std::vector<DWORD>& values) {
    // One channel: a plain control takes one value, a multiple one a value
    // per item.
    if (values.size() < (items ? items : 1)) return FALSE;
    // The API takes a non-const pointer, hence the copy. The size test before it matters for
    // elements loaded from a file: 5 items with 2 values would let the driver read past the
    // buffer.
    std::vector<DWORD> copy(values);
    MIXERCONTROLDETAILS d = ItemDetails(controlId, items, copy.data(), sizeof(DWORD));
    m_nLastResult = mixerSetControlDetails(Obj(), &d, MIXER_OBJECTF_HMIXER | MIXER_SETCONTROLDETAILSF_VALUE);
    return m_nLastResult == MMSYSERR_NOERROR;
}

BOOL CMixer::OpenFor(const CElementMixer& element, DWORD& openDevice) {
    // openDevice records the device last tried, even when opening failed, so a mixer that cannot
    // be opened is tried once for a run of its elements and not once per control. Elements are
    // collected device by device, which keeps the number of openings low.
    if (element.m_dwMixer != openDevice) {
        Close();
        openDevice = element.m_dwMixer;
        Open(element.m_dwMixer);
    }
    return m_hMixer != nullptr;
}

// Finds out which source the recording selector of mixer 0 has chosen. Both flags remain 0 if the
// mixer, its destination 1 or the controls cannot be read, and FindRecordVolume then finds
// nothing.
BOOL CMixer::Init() {
    m_bMicrophoneSelected = 0;
    m_bLineInSelected = 0;
    if (!Open(0)) return FALSE;
    MIXERLINEA dest{};
    dest.cbStruct = sizeof dest;
    dest.dwDestination = 1;
    std::vector<MIXERCONTROLA> controls;
    m_nLastResult = mixerGetLineInfoA(Obj(), &dest, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_DESTINATION);
    if (m_nLastResult != MMSYSERR_NOERROR || !ReadControls(dest, controls)) {
        Close();
        return FALSE;
    }
    BYTE mic = 0, line = 0;
    for (const MIXERCONTROLA& c : controls) {
        if (c.dwControlType != MIXERCONTROL_CONTROLTYPE_MUX) continue;
        std::vector<MIXERCONTROLDETAILS_LISTTEXTA> texts;
        std::vector<DWORD> values;
        if (ReadSelector(c, texts, values)) {
            for (size_t i = 0; i < texts.size(); ++i) {
                if (texts[i].dwParam2 == MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE) mic = values[i] != 0;
                if (texts[i].dwParam2 == MIXERLINE_COMPONENTTYPE_SRC_LINE) line = values[i] != 0;
            }
        }
        // The first selector decides, even if its items could not be read.
        break;
    }
    // With no selector, or one that has neither source chosen, the microphone is assumed, so the
    // record volume methods still have a line to look for.
    if (!mic && !line) mic = 1;
    m_bMicrophoneSelected = mic;
    m_bLineInSelected = line;
    Close();
    return TRUE;
}

// Appends one element per volume, switch or recording selector of the line; the array then owns
// it. Other controls, and selectors that cannot be read, are deleted on the spot.
// `destinationType` is passed separately because a source line knows its own type but ApplyLevels
// also needs to know where it leads.
void CMixer::Collect(CObArray& elements, UINT device, const MIXERLINEA& line, DWORD destinationType) {
    std::vector<MIXERCONTROLA> controls;
    if (!ReadControls(line, controls)) return;
    for (const MIXERCONTROLA& c : controls) {
        auto* e = new CElementMixer;
        e->m_dwMixer = device;
        e->m_dwDestinationType = destinationType;
        e->m_dwControlType = c.dwControlType;
        e->m_dwLineType = line.dwComponentType;
        e->m_dwControlID = c.dwControlID;
        if (c.dwControlType == MIXERCONTROL_CONTROLTYPE_VOLUME) {
            DWORD v = 0;
            if (!ReadValue(c.dwControlID, v)) v = 0;
            e->m_dwKind = 4;
            e->m_dwItems = 0;
            e->m_dwMaximum = c.Bounds.u.dwMaximum;
            e->m_dwSteps = c.Metrics.cSteps;
            e->m_values.Add(v);
        } else if (c.dwControlType == MIXERCONTROL_CONTROLTYPE_MUTE || c.dwControlType == MIXERCONTROL_CONTROLTYPE_ONOFF) {
            std::vector<DWORD> values;
            if (!ReadValues(c.dwControlID, c.cMultipleItems, values))
                values.assign(values.size(), 0);  // as a plain switch: 0 when the read fails
            KeepItems(*e, c.cMultipleItems, values);
        } else if (c.dwControlType == MIXERCONTROL_CONTROLTYPE_MUX &&
                   destinationType == MIXERLINE_COMPONENTTYPE_DST_WAVEIN) {
            std::vector<MIXERCONTROLDETAILS_LISTTEXTA> texts;
            std::vector<DWORD> values;
            if (!ReadSelector(c, texts, values)) {
                delete e;
                continue;
            }
            // The values must be kept before the block below overwrites them, or restoring would
            // bring back the program's choice instead of the user's.
            KeepItems(*e, c.cMultipleItems, values);
            const bool anySelected = std::any_of(values.begin(), values.end(), [](DWORD v) { return v != 0; });
            if (!(LineInEnabled() && anySelected)) {
                // Switches recording to the microphone unless line input is enabled and some
                // source is already chosen. With the items line, microphone, CD at 1, 0, 0, the
                // element keeps 1, 0, 0 while the card receives 0, 1, 0.
                for (size_t i = 0; i < texts.size(); ++i)
                    values[i] = texts[i].dwParam2 == MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE ? 1 : 0;
                WriteValues(c.dwControlID, c.cMultipleItems, values);
            }
        } else {
            delete e;
            continue;
        }
        elements.Add(e);
    }
}

// Expects elements straight from Collect and no open mixer, since OpenFor opens them as it goes.
// Only the speaker master, the wave output and the microphone's recording volume are touched;
// other lines, such as CD, keep their levels.
void CMixer::ApplyLevels(CObArray& elements) {
    int volume = ReadVolume();
    if (volume < 0 || volume > 10) {
        volume = volume < 0 ? 0 : 10;
        WriteVolume(volume);
    }
    // Stands for no device tried yet, so the first element opens its mixer.
    DWORD openDevice = 0xFFFFFFFFu;
    for (INT_PTR i = 0; i < elements.GetSize(); ++i) {
        auto* e = static_cast<CElementMixer*>(elements[i]);
        // OpenFor has already closed the previous mixer here, so no handle is left behind. Unlike
        // restoring, this gives up on the remaining elements.
        if (!OpenFor(*e, openDevice)) return;
        std::vector<DWORD> values;
        if (e->m_dwDestinationType == MIXERLINE_COMPONENTTYPE_DST_SPEAKERS &&
            (e->m_dwLineType == MIXERLINE_COMPONENTTYPE_DST_SPEAKERS ||
             e->m_dwLineType == MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT)) {
            if (e->m_dwControlType == MIXERCONTROL_CONTROLTYPE_VOLUME) {
                // Scales the control's own range by tenths: a maximum of 65535 at volume 8 gives
                // 52428.
                values.push_back(static_cast<DWORD>(e->m_dwMaximum * (volume * 0.1)));
                WriteValues(e->m_dwControlID, 0, values);
            } else if (e->m_dwItems >= 1) {
                values.assign(e->m_dwItems, 0);
                WriteValues(e->m_dwControlID, e->m_dwItems, values);
            }
        } else if (e->m_dwDestinationType == MIXERLINE_COMPONENTTYPE_DST_WAVEIN &&
                   e->m_dwLineType == MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE &&
                   e->m_dwControlType == MIXERCONTROL_CONTROLTYPE_VOLUME) {
            // The microphone gets a fixed nine tenths whatever the volume setting: 58981 for a
            // maximum of 65535.
            values.push_back(static_cast<DWORD>(e->m_dwMaximum * 0.9));
            WriteValues(e->m_dwControlID, 0, values);
        }
    }
    Close();
}

namespace {

// Reads MIXER.SER; false when it cannot be opened or is not a whole one.
bool ReadElements(const CString& path, CObArray& elements) {
    CFile file;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) return false;
    try {
        CArchive ar(&file, CArchive::load);
        SerializeCollection(ar, elements);
        ar.Close();
    } catch (CException* e) {
        const CaughtException owned(e);
        // Loading may have added some elements before it failed; they are freed so that the caller
        // gets an empty array.
        FreeElements(elements);
        return false;
    }
    // Elements of any other class (or none) make it no mixer file.
    for (INT_PTR i = 0; i < elements.GetSize(); ++i)
        if (!elements[i] || !elements[i]->IsKindOf(RUNTIME_CLASS(CElementMixer))) {
            FreeElements(elements);
            return false;
        }
    return true;
}

// Written beside the file and renamed over it, so a crash leaves either the
// old file or the whole new one.
bool WriteElements(const CString& path, CObArray& elements) {
    CString temp = path + ".new";
    CFile file;
    if (!file.Open(temp, CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive)) return false;
    try {
        CArchive ar(&file, CArchive::store);
        SerializeCollection(ar, elements);
        // Closed inside the try so that an error in writing out the last buffered data is still
        // caught, and before the rename so that the file is complete by then.
        ar.Close();
        file.Close();
    } catch (CException* e) {
        const CaughtException owned(e);
        file.Abort();
        CFile::Remove(temp);
        return false;
    }
    std::string from = kestrova::fs::native_path(temp), to = kestrova::fs::native_path(path);
    return !from.empty() && !to.empty() && std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace

// Returns FALSE if no valid file exists and none can be written; the levels are then not applied,
// because there would be nothing to restore the volumes from.
BOOL CMixer::SaveUserSettings(const CString& path) {
    CObArray elements;
    UINT count = mixerGetNumDevs();
    for (UINT device = 0; device < count; ++device) {
        MIXERCAPSA caps{};
        if (mixerGetDevCapsA(device, &caps, sizeof caps) != MMSYSERR_NOERROR || !Open(device)) continue;
        for (DWORD d = 0; d < caps.cDestinations; ++d) {
            MIXERLINEA dest{};
            dest.cbStruct = sizeof dest;
            dest.dwDestination = d;
            if (mixerGetLineInfoA(Obj(), &dest, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_DESTINATION) != MMSYSERR_NOERROR)
                continue;
            if (dest.dwComponentType != MIXERLINE_COMPONENTTYPE_DST_SPEAKERS &&
                dest.dwComponentType != MIXERLINE_COMPONENTTYPE_DST_WAVEIN)
                continue;
            Collect(elements, device, dest, dest.dwComponentType);
            for (DWORD s = 0; s < dest.cConnections; ++s) {
                MIXERLINEA src{};
                src.cbStruct = sizeof src;
                src.dwDestination = d;
                src.dwSource = s;
                if (mixerGetLineInfoA(Obj(), &src, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_SOURCE) != MMSYSERR_NOERROR)
                    continue;
                Collect(elements, device, src, dest.dwComponentType);
            }
        }
        Close();
    }
    // A file left by a run that did not end holds the user's own settings
    // (ours were applied over them): keep it, to be restored at the end of
    // this run.
    CObArray kept;
    bool keep = ReadElements(path, kept);
    // The old file was loaded just to learn whether it is whole. A damaged one counts as absent
    // and is replaced.
    FreeElements(kept);
    if (!keep && !WriteElements(path, elements)) {
        FreeElements(elements);
        return FALSE;
    }
    ApplyLevels(elements);
    FreeElements(elements);
    return TRUE;
}

BOOL CMixer::RestoreUserSettings(const CString& path) {
    CObArray elements;
    if (!ReadElements(path, elements)) return FALSE;
    try {
        // All elements are in memory by now. The file has to go, since SaveUserSettings would
        // otherwise take it for one left by an unfinished run and keep it; a failed removal does
        // not stop the restoring.
        CFile::Remove(path);
    } catch (CException* e) {
        const CaughtException owned(e);
    }
    DWORD openDevice = 0xFFFFFFFFu;
    for (INT_PTR i = 0; i < elements.GetSize(); ++i) {
        auto* e = static_cast<CElementMixer*>(elements[i]);
        // A mixer that cannot be opened is passed over with all its controls.
        if (!OpenFor(*e, openDevice) || (e->m_dwKind != 1 && e->m_dwKind != 4)) continue;
        // The values go back in the control's own units, without scaling.
        std::vector<DWORD> values(e->m_values.GetData(), e->m_values.GetData() + e->m_values.GetSize());
        WriteValues(e->m_dwControlID, e->m_dwItems, values);
    }
    Close();
    FreeElements(elements);
    return TRUE;
}

// Sets the first volume control of the line to level/outOf of its maximum, or to the raw `level`
// when outOf is 0. A level of 5 out of 10 on a maximum of 65535 gives 32767; the 64-bit product
// keeps large maxima from overflowing. The result tells whether the controls could be read, not
// whether a volume was set.
BOOL CMixer::SetFirstVolume(const MIXERLINEA& line, UINT level, UINT outOf) {
    std::vector<MIXERCONTROLA> controls;
    if (!ReadControls(line, controls)) return FALSE;
    for (const MIXERCONTROLA& c : controls) {
        if (c.dwControlType != MIXERCONTROL_CONTROLTYPE_VOLUME) continue;
        DWORD v = outOf ? static_cast<DWORD>(uint64_t{c.Bounds.u.dwMaximum} * level / outOf) : level;
        WriteValues(c.dwControlID, 0, std::vector<DWORD>{v});
        return TRUE;
    }
    return TRUE;
}

// Takes a level from 0 to 10 and sets it on destination 0 of mixer 0 and on the first wave output
// source whose controls can be read. Nothing is saved here.
BOOL CMixer::SetOutputVolume(UINT level) {
    if (!Open(0)) return FALSE;
    MIXERLINEA dest{};
    dest.cbStruct = sizeof dest;
    dest.dwDestination = 0;
    std::vector<MIXERCONTROLA> controls;
    if (mixerGetLineInfoA(Obj(), &dest, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_DESTINATION) != MMSYSERR_NOERROR ||
        !ReadControls(dest, controls)) {
        Close();
        return FALSE;
    }
    SetFirstVolume(dest, level, 10);
    for (DWORD s = 0; s < dest.cConnections; ++s) {
        MIXERLINEA src{};
        src.cbStruct = sizeof src;
        src.dwDestination = 0;
        src.dwSource = s;
        if (mixerGetLineInfoA(Obj(), &src, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_SOURCE) != MMSYSERR_NOERROR)
            continue;
        if (src.dwComponentType != MIXERLINE_COMPONENTTYPE_SRC_WAVEOUT || !ReadControls(src, controls)) continue;
        SetFirstVolume(src, level, 10);
        break;
    }
    Close();
    return TRUE;
}

// Needs mixer 0 open. The first source whose flag is set and whose controls can be read decides:
// if it has no volume control the search ends there, even when the other source is flagged too.
BOOL CMixer::FindRecordVolume(MIXERCONTROLA& volume) {
    MIXERLINEA dest{};
    dest.cbStruct = sizeof dest;
    dest.dwDestination = 1;
    std::vector<MIXERCONTROLA> controls;
    if (mixerGetLineInfoA(Obj(), &dest, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_DESTINATION) != MMSYSERR_NOERROR ||
        !ReadControls(dest, controls))
        return FALSE;
    for (DWORD s = 0; s < dest.cConnections; ++s) {
        MIXERLINEA src{};
        src.cbStruct = sizeof src;
        src.dwDestination = 1;
        src.dwSource = s;
        if (mixerGetLineInfoA(Obj(), &src, MIXER_OBJECTF_HMIXER | MIXER_GETLINEINFOF_SOURCE) != MMSYSERR_NOERROR)
            continue;
        bool wanted = (src.dwComponentType == MIXERLINE_COMPONENTTYPE_SRC_MICROPHONE && m_bMicrophoneSelected) ||
                      (src.dwComponentType == MIXERLINE_COMPONENTTYPE_SRC_LINE && m_bLineInSelected);
        if (!wanted || !ReadControls(src, controls)) continue;
        for (const MIXERCONTROLA& c : controls)
            if (c.dwControlType == MIXERCONTROL_CONTROLTYPE_VOLUME) {
                volume = c;
                return TRUE;
            }
        return FALSE;
    }
    return FALSE;
}

// `volume` is in the control's raw units, as GetRecordVolume returns it, not the 0 to 10 of
// SetOutputVolume.
void CMixer::SetRecordVolume(UINT volume) {
    if (!Open(0)) return;
    MIXERCONTROLA c{};
    if (FindRecordVolume(c)) WriteValues(c.dwControlID, 0, std::vector<DWORD>{volume});
    Close();
}

// A result of 0 can mean a volume of 0 or that no volume could be read.
UINT CMixer::GetRecordVolume() {
    if (!Open(0)) return 0;
    MIXERCONTROLA c{};
    DWORD v = 0;
    if (!FindRecordVolume(c) || !ReadValue(c.dwControlID, v)) v = 0;
    Close();
    return v;
}
