// The MCI command interface for "waveaudio" and "sequencer" (a MIDI tune
// rendered by the synthesiser): open, set time format, play from/to with wait or notify,
// seek, status, stop and close. Other device types go to the drivers of
// the table (mci_driver.h).
#include <atomic>
#include <cstring>
#include <map>
#include <memory>
#include <strings.h>
#include <unistd.h>

#include "platform/fs/native_file.h"
#include "platform/media/audio_engine.h"
#include "platform/media/mci_devices.h"
#include "platform/media/mci_driver.h"
#include "platform/media/midi_synth.h"
#include "platform/media/mmsystem.h"
#include "platform/media/riff_wave.h"
#include "platform/ui/message.h"

namespace {

using namespace kestrova::media;

// The window and state of one play's MM_MCINOTIFY. A play may ask to be notified without giving a
// window; pending is then set with a null hwnd, and post_notify drops the message.
struct Notify {
    HWND hwnd = nullptr;
    bool pending = false;
};

// One open wave or rendered tune. The voice exists only from the start of a play until its halt or
// completion. While it is null the place is position, otherwise it is play_from plus the frames
// played. All places are kept in frames, whatever time_format is.
struct Device {
    MCIDEVICEID id = 0;
    std::string name;  // the string interface's name
    std::shared_ptr<std::vector<uint8_t>> data;
    PcmSpec spec;
    uint64_t frames = 0;
    DWORD time_format = MCI_FORMAT_MILLISECONDS;
    uint64_t position = 0;  // when not playing
    std::shared_ptr<PcmVoice> voice;
    uint64_t play_from = 0, play_to = 0;
    // A fresh flag for each play. It tells a waiting caller that the play is over, and its
    // identity tells a late completion whether its play is still the current one.
    std::shared_ptr<std::atomic<bool>> finished;
    Notify notify;
};

// A device of a registered driver.
struct External {
    std::string name;
    // Shared, so a command running outside the audio lock keeps the device alive when another
    // thread closes it.
    std::shared_ptr<MciDevice> device;
};

// Both maps draw their ids from next_id, so an id belongs to one map only. Counting starts at 1
// because mci_find_device returns 0 for no device.
struct Registry {
    std::map<MCIDEVICEID, std::unique_ptr<Device>> devices;
    std::map<MCIDEVICEID, External> external;
    std::vector<MciDriver> drivers;
    MCIDEVICEID next_id = 1;
};
// Guarded by the audio lock.
Registry& registry() {
    static auto* r = new Registry;
    return *r;
}
std::shared_ptr<MciDevice> find_external(MCIDEVICEID id) {
    auto it = registry().external.find(id);
    return it == registry().external.end() ? nullptr : it->second.device;
}
// Looks through both maps ignoring case, so "Song" and "SONG" clash. The audio lock must be held.
bool name_taken(const std::string& name) {
    for (auto& [id, d] : registry().devices)
        if (strcasecmp(d->name.c_str(), name.c_str()) == 0) return true;
    for (auto& [id, d] : registry().external)
        if (strcasecmp(d.name.c_str(), name.c_str()) == 0) return true;
    return false;
}
// The driver of a type, or of an element's extension when there is no type.
bool find_driver(const std::string& type, const std::string& element, MciDriver& out) {
    // "clip.avi" gives "avi". A name without a dot leaves this empty, and an empty extension
    // matches no driver.
    std::string ext;
    if (auto dot = element.find_last_of('.'); dot != std::string::npos) ext = element.substr(dot + 1);
    for (const MciDriver& d : registry().drivers) {
        // A given type decides alone: when it does not match, the driver's extensions are not
        // tried.
        if (!type.empty()) {
            if (strcasecmp(d.type.c_str(), type.c_str()) == 0) return out = d, true;
            continue;
        }
        for (const std::string& e : d.extensions)
            if (!ext.empty() && strcasecmp(e.c_str(), ext.c_str()) == 0) return out = d, true;
    }
    return false;
}

// The pointer is good only while the audio lock is held, since a close on another thread erases
// the device.
Device* find(MCIDEVICEID id) {
    auto it = registry().devices.find(id);
    return it == registry().devices.end() ? nullptr : it->second.get();
}

// A play whose last frame is out is over, though its end's completion may
// not have run yet on the thread that played it out.
bool is_playing(const Device& d) {
    return d.voice && !d.finished->load() && d.play_from + d.voice->frames_played() < d.play_to;
}

// The sum is capped at the play's end: for a play from 1000 to 3000, a count of 2500 frames gives
// 3000, not 3500.
uint64_t current_frame(const Device& d) {
    if (!d.voice) return d.position;
    uint64_t p = d.play_from + d.voice->frames_played();
    return p < d.play_to ? p : d.play_to;
}

// Turns a number in the device's time format into frames, rounding down. With 4-byte frames, 1003
// bytes are 250 frames.
uint64_t to_frames(const Device& d, DWORD value) {
    switch (d.time_format) {
    case MCI_FORMAT_SAMPLES:
        return value;
    case MCI_FORMAT_BYTES:
        return value / d.spec.frame_bytes();
    default:
        // Widened before the product: 100000 ms at 44100 Hz makes 4410000000, which does not fit
        // 32 bits.
        return uint64_t{value} * d.spec.rate / 1000;
    }
}
// The way back from to_frames, also rounding down, so a round trip can lose a unit: 1 ms at 22050
// Hz is 22 frames, and 22 frames read back as 0 ms.
DWORD from_frames(const Device& d, uint64_t frames) {
    switch (d.time_format) {
    case MCI_FORMAT_SAMPLES:
        return static_cast<DWORD>(frames);
    case MCI_FORMAT_BYTES:
        return static_cast<DWORD>(frames * d.spec.frame_bytes());
    default:
        return static_cast<DWORD>(frames * 1000 / d.spec.rate);
    }
}

void post_notify(HWND hwnd, MCIDEVICEID id, WPARAM flag) {
    if (hwnd) PostMessageA(hwnd, MM_MCINOTIFY, flag, static_cast<LPARAM>(id));
}

// Ends a notification still waiting (superseded or aborted).
void end_pending(Device& d, WPARAM flag, Completions& done) {
    if (!d.notify.pending) return;
    // Cleared before the post is queued, so one request gets one answer at most.
    d.notify.pending = false;
    HWND h = d.notify.hwnd;
    MCIDEVICEID id = d.id;
    // Queued rather than posted, because the audio lock is held here. The window and id are copied
    // since close_device erases the device before the completion runs.
    done.push_back([h, id, flag] { post_notify(h, id, flag); });
}

void halt(Device& d, Completions& done) {
    if (!d.voice) return;
    // Read first, because current_frame needs the voice that is dropped below.
    d.position = current_frame(d);
    d.voice->flush(done);
    stop_voice(d.voice.get());
    // With the voice gone, a completion of this play that still runs leaves the device alone; the
    // halting command settles the notification itself.
    d.voice.reset();
}

// Reads the window through MCI_GENERIC_PARMS, so every block passed with MCI_NOTIFY must begin
// with dwCallback. Without the flag or a block there is no window.
HWND callback_window(DWORD_PTR flags, DWORD_PTR params) {
    if (!(flags & MCI_NOTIFY) || !params) return nullptr;
    return reinterpret_cast<HWND>(reinterpret_cast<const MCI_GENERIC_PARMS*>(params)->dwCallback);
}

// "say.WAV" gives "waveaudio" and "song.mid" gives "sequencer". Any other ending gives an empty
// type, which open_device passes on to the drivers.
std::string extension_type(const std::string& element) {
    auto dot = element.find_last_of('.');
    std::string ext = dot == std::string::npos ? "" : element.substr(dot + 1);
    if (strcasecmp(ext.c_str(), "wav") == 0) return "waveaudio";
    if (strcasecmp(ext.c_str(), "mid") == 0 || strcasecmp(ext.c_str(), "rmi") == 0) return "sequencer";
    return "";
}

// Opens through a registered driver in three steps: look the driver up under the lock, open
// without it, then lock again to enter the device.
MCIERROR open_external(DWORD_PTR flags, MCI_OPEN_PARMSA* p, const std::string& type, const std::string& element) {
    MciDriver driver;
    // Alias first, then element, then type. A device opened by type alone is thus found by that
    // type, and a second such open fails as already open.
    std::string name = (flags & MCI_OPEN_ALIAS) && p->lpstrAlias ? p->lpstrAlias : !element.empty() ? element : type;
    {
        auto lock = lock_audio();
        if (!find_driver(type, element, driver) || !driver.open)
            return type.empty() ? MCIERR_EXTENSION_NOT_FOUND : MCIERR_INVALID_DEVICE_NAME;
        if (name_taken(name)) return (flags & MCI_OPEN_ALIAS) ? MCIERR_DUPLICATE_ALIAS : MCIERR_DEVICE_OPEN;
    }
    std::unique_ptr<MciDevice> device;
    if (MCIERROR r = driver.open(flags, p, device)) return r;
    // A driver that reports success but hands over no device counts as failed.
    if (!device) return MCIERR_CANNOT_LOAD_DRIVER;
    std::shared_ptr<MciDevice> shared(std::move(device));
    MCIDEVICEID id;
    {
        auto lock = lock_audio();
        // Another thread may have taken the name while the file opened.
        if (name_taken(name)) {
            // The lock is released first because commands reach a driver's device outside it. The
            // device then gets its MCI_CLOSE before it is destroyed.
            lock.unlock();
            shared->command(MCI_CLOSE, MCI_WAIT, 0);
            return (flags & MCI_OPEN_ALIAS) ? MCIERR_DUPLICATE_ALIAS : MCIERR_DEVICE_OPEN;
        }
        id = registry().next_id++;
        registry().external[id] = External{name, shared};
    }
    // Set before the caller receives the id, so the device knows it by the time the caller can ask
    // for a play with a notification.
    shared->set_id(id);
    p->wDeviceID = id;
    return 0;
}

MCIERROR open_device(DWORD_PTR flags, MCI_OPEN_PARMSA* p) {
    if (!p) return MCIERR_NULL_PARAMETER_BLOCK;
    // With this flag lpstrDeviceType carries a number, so it must be refused before the field is
    // read as a string below.
    if (flags & MCI_OPEN_TYPE_ID) return MCIERR_UNSUPPORTED_FUNCTION;
    std::string element = (flags & MCI_OPEN_ELEMENT) && p->lpstrElementName ? p->lpstrElementName : "";
    std::string type = (flags & MCI_OPEN_TYPE) && p->lpstrDeviceType ? p->lpstrDeviceType : "";
    // Windows file names never hold '"'; one here is a broken quoting.
    if (element.find('"') != std::string::npos) return MCIERR_INVALID_DEVICE_NAME;
    // The extension counts only when no type is given: type "waveaudio" with "a.mid" is loaded as
    // a wave file.
    if (type.empty()) {
        if (element.empty()) return MCIERR_MISSING_PARAMETER;
        type = extension_type(element);
    }
    if (type.empty() || (strcasecmp(type.c_str(), "sequencer") != 0 && strcasecmp(type.c_str(), "waveaudio") != 0))
        return open_external(flags, p, type, element);
    const bool sequencer = strcasecmp(type.c_str(), "sequencer") == 0;
    if (element.empty()) return MCIERR_MISSING_PARAMETER;
    std::string name = (flags & MCI_OPEN_ALIAS) && p->lpstrAlias ? p->lpstrAlias : element;
    {
        auto lock = lock_audio();
        if (name_taken(name)) return (flags & MCI_OPEN_ALIAS) ? MCIERR_DUPLICATE_ALIAS : MCIERR_DEVICE_OPEN;
    }
    std::string native = kestrova::fs::native_path(element.c_str());
    std::vector<uint8_t> bytes;
    WaveLayout layout;
    if (sequencer) {
        // The tune is rendered whole by the synthesiser and then played as
        // a wave is.
        if (native.empty()) return MCIERR_FILE_NOT_FOUND;
        if (MCIERROR r = render_midi_file(native, bytes, layout.spec)) return r;
        layout.data_offset = 0;
        layout.data_bytes = bytes.size();
    } else if (native.empty() || !load_wave_file(native, bytes, layout)) {
        // A file that is there but does not load is invalid; one without a native path or not on
        // disk is not found.
        return native.empty() || access(native.c_str(), F_OK) != 0 ? MCIERR_FILE_NOT_FOUND : MCIERR_INVALID_FILE;
    }
    auto dev = std::make_unique<Device>();
    dev->name = name;
    dev->spec = layout.spec;
    // Keeps the sample bytes only. With an offset of 44 and 8000 data bytes, bytes 44 to 8043 are
    // copied.
    dev->data = std::make_shared<std::vector<uint8_t>>(bytes.begin() + static_cast<std::ptrdiff_t>(layout.data_offset),
                                                       bytes.begin() + static_cast<std::ptrdiff_t>(layout.data_offset + layout.data_bytes));
    // A partial frame at the end is left out: 1002 bytes of 4-byte frames count as 250.
    dev->frames = layout.data_bytes / layout.spec.frame_bytes();
    auto lock = lock_audio();
    dev->id = registry().next_id++;
    // Must come before the move below, which leaves dev null.
    p->wDeviceID = dev->id;
    registry().devices[dev->id] = std::move(dev);
    return 0;
}

// Plays the frames from `from` up to but not including `to`, with the audio lock held. Without
// MCI_FROM it goes on from the current place, without MCI_TO it runs to the end of the data.
// `finished` receives the flag a caller can wait on.
MCIERROR play(Device& d, DWORD_PTR flags, const MCI_PLAY_PARMS* p, Completions& done,
              std::shared_ptr<std::atomic<bool>>& finished) {
    uint64_t from = (flags & MCI_FROM) && p ? to_frames(d, p->dwFrom) : current_frame(d);
    uint64_t to = (flags & MCI_TO) && p ? to_frames(d, p->dwTo) : d.frames;
    // Checked before anything changes, so a refused range leaves a running play and its
    // notification as they were. An empty range, from equal to to, is accepted.
    if (from > d.frames || to > d.frames || from > to) return MCIERR_OUTOFRANGE;
    halt(d, done);
    // Must come before d.notify is overwritten, or the older play's caller would never hear of its
    // end.
    end_pending(d, MCI_NOTIFY_SUPERSEDED, done);
    if (flags & MCI_NOTIFY) d.notify = Notify{callback_window(flags, reinterpret_cast<DWORD_PTR>(p)), true};
    d.play_from = from;
    d.play_to = to;
    d.position = from;
    // A new flag instead of a reset one: the older play's completion still holds its own, and the
    // difference shows that it is out of date.
    d.finished = std::make_shared<std::atomic<bool>>(false);
    finished = d.finished;
    d.voice = std::make_shared<PcmVoice>(d.spec);
    PcmVoice::Block block;
    // With 4-byte frames, a play from 1000 to 3000 queues 8000 bytes starting at byte 4000.
    block.data = d.data->data() + from * d.spec.frame_bytes();
    block.bytes = static_cast<size_t>((to - from) * d.spec.frame_bytes());
    // Keeps the samples alive for the block even if the device is closed meanwhile.
    block.owned = d.data;
    // The completion captures the id and the flag, not the device, which may have been erased by
    // the time it runs.
    MCIDEVICEID id = d.id;
    auto flag = d.finished;
    block.on_done = [id, flag] {
        Completions after;
        {
            auto lock = lock_audio();
            // Stored even when the play has been replaced, so a thread waiting for it is let go.
            flag->store(true);
            Device* dev = find(id);
            // A stop or a newer play has taken over; it reports for itself.
            if (!dev || dev->finished != flag || !dev->voice) return;
            dev->position = dev->play_to;
            stop_voice(dev->voice.get());
            dev->voice.reset();
            end_pending(*dev, MCI_NOTIFY_SUCCESSFUL, after);
        }
        run_completions(after);
    };
    d.voice->queue(std::move(block));
    start_voice(d.voice, done);
    return 0;
}

MCIERROR status(const Device& d, DWORD_PTR flags, MCI_STATUS_PARMS* p) {
    if (!p) return MCIERR_NULL_PARAMETER_BLOCK;
    if (!(flags & MCI_STATUS_ITEM)) return MCIERR_MISSING_PARAMETER;
    switch (p->dwItem) {
    case MCI_STATUS_LENGTH:
        p->dwReturn = from_frames(d, d.frames);
        return 0;
    case MCI_STATUS_POSITION:
        p->dwReturn = from_frames(d, current_frame(d));
        return 0;
    case MCI_STATUS_MODE:
        p->dwReturn = is_playing(d) ? MCI_MODE_PLAY : MCI_MODE_STOP;
        return 0;
    case MCI_STATUS_TIME_FORMAT:
        p->dwReturn = d.time_format;
        return 0;
    case MCI_STATUS_READY:
        p->dwReturn = TRUE;
        return 0;
    default:
        return MCIERR_UNSUPPORTED_FUNCTION;
    }
}

// Runs one command on a built-in device with the audio lock held; what must run outside it goes
// into done. Only a successful play sets `finished`.
MCIERROR command_on(Device& d, UINT message, DWORD_PTR flags, DWORD_PTR params, Completions& done,
                    std::shared_ptr<std::atomic<bool>>& finished) {
    switch (message) {
    case MCI_PLAY:
        return play(d, flags, reinterpret_cast<const MCI_PLAY_PARMS*>(params), done, finished);
    case MCI_STOP:
        halt(d, done);
        end_pending(d, MCI_NOTIFY_ABORTED, done);
        return 0;
    case MCI_SEEK: {
        auto* p = reinterpret_cast<const MCI_SEEK_PARMS*>(params);
        // If several targets are flagged, start wins over end and end over MCI_TO. UINT64_MAX
        // marks that none was given.
        uint64_t to = (flags & MCI_SEEK_TO_START) ? 0
                      : (flags & MCI_SEEK_TO_END) ? d.frames
                      : (flags & MCI_TO) && p     ? to_frames(d, p->dwTo)
                                                  : UINT64_MAX;
        if (to == UINT64_MAX) return MCIERR_MISSING_PARAMETER;
        if (to > d.frames) return MCIERR_OUTOFRANGE;
        halt(d, done);
        end_pending(d, MCI_NOTIFY_ABORTED, done);
        // Set after halt, which writes the place where the play stopped into the same field.
        d.position = to;
        return 0;
    }
    case MCI_SET: {
        auto* p = reinterpret_cast<const MCI_SET_PARMS*>(params);
        // Settings other than the time format are accepted without effect.
        if (!(flags & MCI_SET_TIME_FORMAT)) return 0;
        if (!p) return MCIERR_NULL_PARAMETER_BLOCK;
        if (p->dwTimeFormat != MCI_FORMAT_MILLISECONDS && p->dwTimeFormat != MCI_FORMAT_SAMPLES &&
            p->dwTimeFormat != MCI_FORMAT_BYTES)
            return MCIERR_BAD_TIME_FORMAT;
        // Only the reading of later numbers changes, as the place and range are stored in frames.
        d.time_format = p->dwTimeFormat;
        return 0;
    }
    case MCI_STATUS:
        return status(d, flags, reinterpret_cast<MCI_STATUS_PARMS*>(params));
    default:
        return MCIERR_UNRECOGNIZED_COMMAND;
    }
}

MCIERROR close_device(MCIDEVICEID id, Completions& done) {
    Device* d = find(id);
    if (!d) return MCIERR_INVALID_DEVICE_ID;
    halt(*d, done);
    end_pending(*d, MCI_NOTIFY_ABORTED, done);
    registry().devices.erase(id);
    return 0;
}

}  // namespace

// Built-in devices are handled under the audio lock; completions, driver calls and the wait follow
// after it is released. Waiting under the lock would keep a play's completion, which takes the
// same lock, from ever setting the flag.
MCIERROR mciSendCommandA(MCIDEVICEID device, UINT message, DWORD_PTR flags, DWORD_PTR params) {
    if (message == MCI_OPEN) {
        MCIERROR r = open_device(flags, reinterpret_cast<MCI_OPEN_PARMSA*>(params));
        if (r == 0 && (flags & MCI_NOTIFY))
            post_notify(callback_window(flags, params), reinterpret_cast<MCI_OPEN_PARMSA*>(params)->wDeviceID,
                        MCI_NOTIFY_SUCCESSFUL);
        return r;
    }
    // What has played by the program clock's present is out before the
    // device is asked or changed: on the manual clock the thread that moved
    // the clock may not have brought the sound up to it yet, and a position
    // read then would lag the clock by a step, as the thread's real timing
    // wills.
    audio_pump();
    Completions done;
    std::shared_ptr<std::atomic<bool>> finished;
    uint32_t wait_limit_ms = 0;
    MCIERROR r;
    std::vector<std::shared_ptr<MciDevice>> closing;
    std::shared_ptr<MciDevice> external;
    {
        auto lock = lock_audio();
        if (message == MCI_CLOSE && device == MCI_ALL_DEVICE_ID) {
            std::vector<MCIDEVICEID> ids;
            // Ids are collected first, because close_device erases from the map being walked.
            for (auto& [id, d] : registry().devices) ids.push_back(id);
            for (MCIDEVICEID id : ids) close_device(id, done);
            for (auto& [id, d] : registry().external) closing.push_back(d.device);
            registry().external.clear();
            r = 0;
        } else if ((external = find_external(device))) {
            if (message == MCI_CLOSE) {
                closing.push_back(external);
                // Taken out under the lock so that later commands no longer find it; its MCI_CLOSE
                // follows below. Resetting external keeps the command from being sent twice.
                registry().external.erase(device);
                external.reset();
            }
            r = 0;
        } else if (message == MCI_CLOSE) {
            r = close_device(device, done);
        } else if (Device* d = find(device)) {
            r = command_on(*d, message, flags, params, done, finished);
            // Worked out here because d may be gone once the lock is released.
            if (finished) wait_limit_ms = audio_wait_limit_ms(d->play_to - d->play_from, d->spec.rate);
        } else {
            r = MCIERR_INVALID_DEVICE_ID;
        }
    }
    // Run before the wait, so a superseded play's notification does not have to sit out the new
    // play.
    run_completions(done);
    // MCI_NOTIFY is removed because the interface posts the close's notification itself further
    // down.
    for (auto& d : closing) d->command(MCI_CLOSE, flags & ~DWORD_PTR{MCI_NOTIFY}, params);
    if (external) r = external->command(message, flags, params);
    if (r != 0) return r;
    if (external && message == MCI_PLAY) return 0;  // the device reports the end of its play
    if (message == MCI_PLAY) {
        // Nothing is posted here for MCI_NOTIFY: a play's notification comes from its completion
        // or from whatever cuts it short.
        if ((flags & MCI_WAIT) && finished) wait_audio([&finished] { return finished->load(); }, wait_limit_ms);
    } else if (flags & MCI_NOTIFY) {
        // Other commands are complete by now, so their success is posted at once.
        post_notify(callback_window(flags, params), device, MCI_NOTIFY_SUCCESSFUL);
    }
    return 0;
}

MCIDEVICEID mciGetDeviceIDA(LPCSTR name) { return name ? kestrova::media::mci_find_device(name) : 0; }

namespace kestrova::media {

MCIDEVICEID mci_find_device(const std::string& name) {
    auto lock = lock_audio();
    for (auto& [id, d] : registry().devices)
        if (strcasecmp(d->name.c_str(), name.c_str()) == 0) return id;
    for (auto& [id, d] : registry().external)
        if (strcasecmp(d.name.c_str(), name.c_str()) == 0) return id;
    return 0;
}

void mci_set_device_name(MCIDEVICEID id, const std::string& name) {
    auto lock = lock_audio();
    // An id lives in one of the two maps at most, so only one lookup can hit; an unknown id
    // changes nothing.
    if (Device* d = find(id)) d->name = name;
    auto it = registry().external.find(id);
    if (it != registry().external.end()) it->second.name = name;
}

void register_mci_driver(MciDriver driver) {
    auto lock = lock_audio();
    auto& list = registry().drivers;
    // A replaced driver keeps its place in the list, which counts because find_driver takes the
    // first match on an extension.
    for (auto& d : list)
        if (strcasecmp(d.type.c_str(), driver.type.c_str()) == 0) return void(d = std::move(driver));
    list.push_back(std::move(driver));
}

void unregister_mci_driver(const std::string& type) {
    auto lock = lock_audio();
    auto& list = registry().drivers;
    // Devices already opened stay in the registry; only later opens no longer find the type.
    std::erase_if(list, [&](const MciDriver& d) { return strcasecmp(d.type.c_str(), type.c_str()) == 0; });
}

}  // namespace kestrova::media
