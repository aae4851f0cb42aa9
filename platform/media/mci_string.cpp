// The MCI string interface: each command string is parsed into the command
// interface's parameters. Digital-video forms: rectangles are written
// "left top width height", modes come back as words, speed 1000 is normal,
// window handles are decimal. A device name may be quoted ("open \"C:\\a b.wav\"");
// a quote inside a name, or a closing quote not followed by a blank, is a
// broken name and is refused.
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>
#include <vector>

#include "platform/media/mci_devices.h"
#include "platform/media/mmsystem.h"
#include "platform/ui/ui_constants.h"

namespace {

using kestrova::media::mci_find_device;

// Words match whole and ignoring case: "PLAY" is play, "pl" is not.
bool same(const std::string& a, const char* b) { return strcasecmp(a.c_str(), b) == 0; }

// Splits a command at blanks, a quoted stretch becoming one word without its quotes. open "C:\a
// b.wav" alias x gives four words, the second being C:\a b.wav. An empty pair of quotes gives an
// empty word. On an error the words found so far stay in out.
MCIERROR tokenize(const char* text, std::vector<std::string>& out) {
    const char* p = text;
    for (;;) {
        while (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n') ++p;
        if (!*p) return 0;
        std::string token;
        if (*p == '"') {
            // The next quote ends the name, whatever comes before it; a backslash is an ordinary
            // character, as paths need.
            const char* end = std::strchr(p + 1, '"');
            if (!end) return MCIERR_INVALID_DEVICE_NAME;
            token.assign(p + 1, end);
            p = end + 1;
            // A word must end with its closing quote: "a"b is refused rather than split in two.
            if (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') return MCIERR_INVALID_DEVICE_NAME;
        } else {
            while (*p && *p != ' ' && *p != '\t' && *p != '\r' && *p != '\n') {
                // A quote may only open a word, so a"b is refused.
                if (*p == '"') return MCIERR_INVALID_DEVICE_NAME;
                token.push_back(*p++);
            }
        }
        out.push_back(token);
    }
}

// Reads an unsigned decimal that fills the whole word: no sign, blank or hex digit. value is
// written only on success, so a caller's default survives a failure.
bool parse_number(const std::string& s, DWORD& value) {
    // Ten digits hold every 32-bit number and keep v far from overflowing 64 bits. Leading zeros
    // count towards the ten.
    if (s.empty() || s.size() > 10) return false;
    uint64_t v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    // 4294967295 passes and 4294967296 does not.
    if (v > 0xFFFFFFFFu) return false;
    value = static_cast<DWORD>(v);
    return true;
}

// Hands a text result to the caller. Without a buffer the text is dropped and the command still
// succeeds.
MCIERROR answer(const std::string& text, LPSTR out, UINT size) {
    if (!out || size == 0) return 0;
    // The closing zero needs room too: "playing" takes 8 bytes, and with 7 nothing is copied, so
    // the buffer keeps the empty string that mciSendStringA put there.
    if (text.size() + 1 > size) return MCIERR_PARAM_OVERFLOW;
    std::memcpy(out, text.c_str(), text.size() + 1);
    return 0;
}

// The split command with a cursor over its words, and the flags gathered on the way. The parsers
// below loop while more() holds and take words with next().
struct Parsed {
    std::vector<std::string> words;
    // Words 0 and 1 are the verb and the device name, so parameters start at 2.
    size_t at = 2;
    DWORD_PTR flags = 0;
    bool more() const { return at < words.size(); }
    // Does not check the end: more() must have been true just before.
    const std::string& next() { return words[at++]; }
    // wait / notify, valid after any command.
    bool common(const std::string& w) {
        // On false the word has not been used, and the caller goes on to compare it with its own
        // keywords.
        if (same(w, "wait")) flags |= MCI_WAIT;
        else if (same(w, "notify")) flags |= MCI_NOTIFY;
        else return false;
        return true;
    }
};

// A signed decimal ("-12" for a rectangle's left edge).
bool parse_signed(const std::string& s, LONG& value) {
    // Only one leading minus is taken off. A lone "-" leaves an empty string and "--5" leaves
    // "-5", and parse_number refuses both.
    bool minus = !s.empty() && s[0] == '-';
    DWORD v;
    // The range is the same on both sides of zero, so the negation below cannot overflow;
    // -2147483648 is refused.
    if (!parse_number(minus ? s.substr(1) : s, v) || v > 0x7FFFFFFFu) return false;
    value = minus ? -static_cast<LONG>(v) : static_cast<LONG>(v);
    return true;
}

// Turns an open command into MCI_OPEN: first the keywords after the device word, then the split of
// that word into type and element, then the parameter block. Nothing is opened until the whole
// command has been read.
MCIERROR do_open(Parsed& c, HWND callback, LPSTR ret, UINT ret_size) {
    std::string device = c.words[1], type, alias, element;
    MCI_DGV_OPEN_PARMSA p{};
    while (c.more()) {
        std::string w = c.next();
        if (c.common(w)) continue;
        // Accepted and ignored.
        if (same(w, "shareable")) continue;
        // These four keywords need a value. One check here covers the next() calls in all their
        // branches.
        if ((same(w, "type") || same(w, "alias") || same(w, "style") || same(w, "parent")) && !c.more())
            return MCIERR_MISSING_PARAMETER;
        if (same(w, "type")) type = c.next();
        else if (same(w, "alias")) alias = c.next();
        else if (same(w, "style")) {
            std::string st = c.next();
            if (same(st, "child")) p.dwStyle = WS_CHILD;
            else if (same(st, "popup")) p.dwStyle = WS_POPUP;
            else if (same(st, "overlapped")) p.dwStyle = WS_OVERLAPPEDWINDOW;
            else if (DWORD v; parse_number(st, v)) p.dwStyle = v;
            else return MCIERR_BAD_CONSTANT;
            // Tells the receiver that dwStyle is filled in. A numeric style is passed on as raw
            // bits, so 0 is a value too and cannot stand for absence.
            c.flags |= MCI_DGV_OPEN_WS;
        } else if (same(w, "parent")) {
            DWORD v;
            if (!parse_number(c.next(), v)) return MCIERR_BAD_INTEGER;
            p.hWndParent = reinterpret_cast<HWND>(static_cast<uintptr_t>(v));
            c.flags |= MCI_DGV_OPEN_PARENT;
        } else return MCIERR_UNRECOGNIZED_KEYWORD;
    }
    // The form "sequencer!C:\a.mid" gives type sequencer and element C:\a.mid, split at the first
    // '!'. A type named this way replaces one given with the type keyword.
    auto bang = device.find('!');
    if (bang != std::string::npos) {
        type = device.substr(0, bang);
        element = device.substr(bang + 1);
    } else if (!type.empty() || !(same(device, "waveaudio") || same(device, "sequencer"))) {
        // The usual case: the device word is the file, as in "open a.wav" or "open a.wav type
        // waveaudio". With no type given, open_device goes by the extension.
        element = device;
    } else {
        // A bare "waveaudio" or "sequencer" names the type only. With no element, open_device
        // answers MCIERR_MISSING_PARAMETER.
        type = device;
    }
    p.dwCallback = reinterpret_cast<DWORD_PTR>(callback);
    DWORD_PTR flags = c.flags;
    // The block points into the local strings, which must stay unchanged until mciSendCommandA
    // returns. Each flag is set only with its field, since open_device reads a field only under
    // its flag.
    if (!type.empty()) {
        flags |= MCI_OPEN_TYPE;
        p.lpstrDeviceType = type.c_str();
    }
    if (!element.empty()) {
        flags |= MCI_OPEN_ELEMENT;
        p.lpstrElementName = element.c_str();
    }
    if (!alias.empty()) {
        flags |= MCI_OPEN_ALIAS;
        p.lpstrAlias = alias.c_str();
    }
    // MCI_OPEN does not look at the device id, hence 0. The block goes out as its MCI_OPEN_PARMSA
    // part; the flags for style and parent tell a driver that the larger block stands behind it.
    MCIERROR r = mciSendCommandA(0, MCI_OPEN, flags, reinterpret_cast<DWORD_PTR>(static_cast<MCI_OPEN_PARMSA*>(&p)));
    if (r) return r;
    // The string interface names the device as it was written.
    kestrova::media::mci_set_device_name(p.wDeviceID, !alias.empty() ? alias : device);
    // The answer is the new id in decimal, "1" for the first device opened.
    return answer(std::to_string(p.wDeviceID), ret, ret_size);
}

// Reads four signed numbers, left, top, width and height. rc is written only when all four are
// good.
MCIERROR parse_rect(Parsed& c, RECT& rc) {
    LONG v[4];
    for (LONG& x : v) {
        if (!c.more()) return MCIERR_MISSING_PARAMETER;
        if (!parse_signed(c.next(), x)) return MCIERR_BAD_INTEGER;
    }
    // The right and bottom fields carry width and height, not edges: "at 10 20 320 240" gives
    // right 320 and bottom 240, not 330 and 260.
    rc = RECT{v[0], v[1], v[2], v[3]};
    return 0;
}

const char* mode_text(DWORD mode) {
    switch (mode) {
    case MCI_MODE_PLAY: return "playing";
    case MCI_MODE_STOP: return "stopped";
    case MCI_MODE_PAUSE: return "paused";
    case MCI_MODE_SEEK: return "seeking";
    // Also the answer for a mode that has no word here.
    default: return "not ready";
    }
}
const char* format_text(DWORD f) {
    switch (f) {
    case MCI_FORMAT_SAMPLES: return "samples";
    case MCI_FORMAT_BYTES: return "bytes";
    default: return "milliseconds";
    }
}

// Runs every verb but open. Each branch turns the remaining words into flags and the parameter
// block of its command, and sends these through mciSendCommandA; queries then write the result as
// text. A bad word returns before anything is sent, so a malformed command leaves the device
// untouched. The callback goes first in each block, where callback_window looks for it.
MCIERROR do_command(const std::string& verb, Parsed& c, MCIDEVICEID id, HWND callback, LPSTR ret, UINT ret_size) {
    // Serves the verbs that have no parameters beyond wait and notify.
    MCI_GENERIC_PARMS generic{reinterpret_cast<DWORD_PTR>(callback)};
    if (same(verb, "play")) {
        MCI_PLAY_PARMS p{reinterpret_cast<DWORD_PTR>(callback), 0, 0};
        while (c.more()) {
            std::string w = c.next();
            if (c.common(w)) continue;
            if (same(w, "fullscreen")) {
                c.flags |= MCI_MCIAVI_PLAY_FULLSCREEN;
                continue;
            }
            if (same(w, "window")) {
                c.flags |= MCI_MCIAVI_PLAY_WINDOW;
                continue;
            }
            // The slot is the field the next word fills, and it later decides the flag. "play x
            // from 500 to 1500" sets both fields and both flags; the numbers are in the device's
            // time format.
            DWORD* slot = same(w, "from") ? &p.dwFrom : same(w, "to") ? &p.dwTo : nullptr;
            if (!slot) return MCIERR_UNRECOGNIZED_KEYWORD;
            if (!c.more()) return MCIERR_MISSING_PARAMETER;
            if (!parse_number(c.next(), *slot)) return MCIERR_BAD_INTEGER;
            // Set only after the number was read. Without its flag a field is ignored, so "from 0"
            // differs from no from at all.
            c.flags |= slot == &p.dwFrom ? MCI_FROM : MCI_TO;
        }
        return mciSendCommandA(id, MCI_PLAY, c.flags, reinterpret_cast<DWORD_PTR>(&p));
    }
    if (same(verb, "stop") || same(verb, "close") || same(verb, "pause") || same(verb, "resume")) {
        while (c.more())
            if (!c.common(c.next())) return MCIERR_UNRECOGNIZED_KEYWORD;
        // Pause and resume are meant for driver devices: command_on has no case for them and
        // answers MCIERR_UNRECOGNIZED_COMMAND.
        UINT msg = same(verb, "stop") ? MCI_STOP : same(verb, "close") ? MCI_CLOSE : same(verb, "pause") ? MCI_PAUSE : MCI_RESUME;
        return mciSendCommandA(id, msg, c.flags, reinterpret_cast<DWORD_PTR>(&generic));
    }
    if (same(verb, "where")) {
        MCI_DGV_RECT_PARMS p{reinterpret_cast<DWORD_PTR>(callback), {}};
        while (c.more()) {
            std::string w = c.next();
            if (c.common(w)) continue;
            if (same(w, "destination")) c.flags |= MCI_DGV_WHERE_DESTINATION;
            else if (same(w, "source")) c.flags |= MCI_DGV_WHERE_SOURCE;
            else if (same(w, "window")) c.flags |= MCI_DGV_WHERE_WINDOW;
            else return MCIERR_UNRECOGNIZED_KEYWORD;
        }
        MCIERROR r = mciSendCommandA(id, MCI_WHERE, c.flags, reinterpret_cast<DWORD_PTR>(&p));
        if (r) return r;
        // Written in the order parse_rect reads, so an answer such as "0 0 320 240" can go back
        // into "put ... at".
        return answer(std::to_string(p.rc.left) + " " + std::to_string(p.rc.top) + " " + std::to_string(p.rc.right) +
                          " " + std::to_string(p.rc.bottom),
                      ret, ret_size);
    }
    if (same(verb, "put")) {
        MCI_DGV_RECT_PARMS p{reinterpret_cast<DWORD_PTR>(callback), {}};
        while (c.more()) {
            std::string w = c.next();
            if (c.common(w)) continue;
            if (same(w, "destination")) c.flags |= MCI_DGV_PUT_DESTINATION;
            else if (same(w, "source")) c.flags |= MCI_DGV_PUT_SOURCE;
            else if (same(w, "window")) c.flags |= MCI_DGV_PUT_WINDOW;
            else if (same(w, "client")) c.flags |= MCI_DGV_PUT_CLIENT;
            else if (same(w, "at")) {
                if (MCIERROR r = parse_rect(c, p.rc)) return r;
                // Marks that p.rc was given; a put without "at" sends a zeroed rectangle and no
                // such flag.
                c.flags |= MCI_DGV_RECT;
            } else return MCIERR_UNRECOGNIZED_KEYWORD;
        }
        return mciSendCommandA(id, MCI_PUT, c.flags, reinterpret_cast<DWORD_PTR>(&p));
    }
    if (same(verb, "window")) {
        MCI_DGV_WINDOW_PARMSA p{reinterpret_cast<DWORD_PTR>(callback), nullptr, 0, nullptr};
        while (c.more()) {
            std::string w = c.next();
            if (c.common(w)) continue;
            // Both keywords of this verb take a value, so one check serves both. An unknown word
            // at the very end is therefore reported as a missing parameter.
            if (!c.more()) return MCIERR_MISSING_PARAMETER;
            if (same(w, "handle")) {
                std::string h = c.next();
                DWORD v = 0;
                // "default" leaves v at 0 and so sends a null window. The flag is still set, which
                // tells this apart from a command that names no handle.
                if (!same(h, "default") && !parse_number(h, v)) return MCIERR_BAD_INTEGER;
                p.hWnd = reinterpret_cast<HWND>(static_cast<uintptr_t>(v));
                c.flags |= MCI_DGV_WINDOW_HWND;
            } else if (same(w, "state")) {
                std::string st = c.next();
                if (same(st, "show")) p.nCmdShow = SW_SHOW;
                else if (same(st, "hide")) p.nCmdShow = SW_HIDE;
                else if (same(st, "minimize")) p.nCmdShow = SW_MINIMIZE;
                else if (same(st, "maximized")) p.nCmdShow = SW_SHOWMAXIMIZED;
                else if (same(st, "normal") || same(st, "restore")) p.nCmdShow = SW_SHOWNORMAL;
                else return MCIERR_BAD_CONSTANT;
                c.flags |= MCI_DGV_WINDOW_STATE;
            } else return MCIERR_UNRECOGNIZED_KEYWORD;
        }
        return mciSendCommandA(id, MCI_WINDOW, c.flags, reinterpret_cast<DWORD_PTR>(&p));
    }
    if (same(verb, "capability")) {
        MCI_GETDEVCAPS_PARMS p{reinterpret_cast<DWORD_PTR>(callback), 0, 0};
        bool have = false;
        while (c.more()) {
            std::string w = c.next();
            if (c.common(w)) continue;
            // One capability for each command: a further word after a complete pair is refused,
            // and a lone first word lacks its second.
            if (have || !c.more()) return have ? MCIERR_UNRECOGNIZED_KEYWORD : MCIERR_MISSING_PARAMETER;
            std::string w2 = c.next();
            struct Item {
                const char* a;
                const char* b;
                DWORD item;
            };
            // A capability is a pair of words, and both must match, as "can" starts several
            // entries: "can play" is found, "can audio" is not.
            static const Item kItems[] = {
                {"can", "test", MCI_DGV_GETDEVCAPS_CAN_TEST},        {"compound", "device", MCI_GETDEVCAPS_COMPOUND_DEVICE},
                {"has", "audio", MCI_GETDEVCAPS_HAS_AUDIO},          {"has", "video", MCI_GETDEVCAPS_HAS_VIDEO},
                {"uses", "files", MCI_GETDEVCAPS_USES_FILES},        {"device", "type", MCI_GETDEVCAPS_DEVICE_TYPE},
                {"can", "play", MCI_GETDEVCAPS_CAN_PLAY},            {"can", "record", MCI_GETDEVCAPS_CAN_RECORD},
                {"can", "eject", MCI_GETDEVCAPS_CAN_EJECT},          {"can", "save", MCI_GETDEVCAPS_CAN_SAVE},
            };
            // The comma ties both assignments to the one condition, so have is set only on a
            // match.
            for (const Item& i : kItems)
                if (same(w, i.a) && same(w2, i.b)) p.dwItem = i.item, have = true;
            if (!have) return MCIERR_UNRECOGNIZED_KEYWORD;
        }
        if (!have) return MCIERR_MISSING_PARAMETER;
        MCIERROR r = mciSendCommandA(id, MCI_GETDEVCAPS, c.flags | MCI_GETDEVCAPS_ITEM, reinterpret_cast<DWORD_PTR>(&p));
        if (r) return r;
        // The device type comes back as a code and is answered with a word; the other capabilities
        // are answered as true or false.
        if (p.dwItem == MCI_GETDEVCAPS_DEVICE_TYPE) {
            const char* t = p.dwReturn == MCI_DEVTYPE_DIGITAL_VIDEO  ? "digitalvideo"
                            : p.dwReturn == MCI_DEVTYPE_WAVEFORM_AUDIO ? "waveaudio"
                            : p.dwReturn == MCI_DEVTYPE_SEQUENCER      ? "sequencer"
                                                                       : "other";
            return answer(t, ret, ret_size);
        }
        return answer(p.dwReturn ? "true" : "false", ret, ret_size);
    }
    if (same(verb, "cue")) {
        MCI_DGV_CUE_PARMS p{reinterpret_cast<DWORD_PTR>(callback), 0};
        while (c.more()) {
            std::string w = c.next();
            if (c.common(w)) continue;
            if (same(w, "output")) c.flags |= MCI_DGV_CUE_OUTPUT;
            else if (same(w, "input")) c.flags |= MCI_DGV_CUE_INPUT;
            else if (same(w, "to")) {
                // "cue x output to 500" sets dwTo to 500 and MCI_TO; without "to" the field stays
                // 0 and the flag is clear.
                if (!c.more()) return MCIERR_MISSING_PARAMETER;
                if (!parse_number(c.next(), p.dwTo)) return MCIERR_BAD_INTEGER;
                c.flags |= MCI_TO;
            } else return MCIERR_UNRECOGNIZED_KEYWORD;
        }
        return mciSendCommandA(id, MCI_CUE, c.flags, reinterpret_cast<DWORD_PTR>(&p));
    }
    if (same(verb, "break")) {
        MCI_BREAK_PARMS p{reinterpret_cast<DWORD_PTR>(callback), 0, nullptr};
        while (c.more()) {
            std::string w = c.next();
            if (c.common(w)) continue;
            if (same(w, "off")) c.flags |= MCI_BREAK_OFF;
            else if (same(w, "on")) {
                c.flags |= MCI_BREAK_KEY;
                // The key number is optional, so the next word is looked at before it is taken.
                // "break x on 27" sets the key to 27, while in "break x on notify" the word notify
                // is left for the next round.
                if (DWORD key; c.more() && parse_number(c.words[c.at], key)) {
                    p.nVirtKey = static_cast<int>(key);
                    ++c.at;
                }
            } else return MCIERR_UNRECOGNIZED_KEYWORD;
        }
        return mciSendCommandA(id, MCI_BREAK, c.flags, reinterpret_cast<DWORD_PTR>(&p));
    }
    if (same(verb, "realize")) {
        while (c.more()) {
            std::string w = c.next();
            if (c.common(w)) continue;
            if (same(w, "background")) c.flags |= MCI_DGV_REALIZE_BKGD;
            else if (same(w, "normal")) c.flags |= MCI_DGV_REALIZE_NORM;
            else return MCIERR_UNRECOGNIZED_KEYWORD;
        }
        return mciSendCommandA(id, MCI_REALIZE, c.flags, reinterpret_cast<DWORD_PTR>(&generic));
    }
    if (same(verb, "setvideo")) {
        MCI_DGV_SETVIDEO_PARMS p{reinterpret_cast<DWORD_PTR>(callback), 0, 0};
        while (c.more()) {
            std::string w = c.next();
            if (c.common(w)) continue;
            // "palette" must be followed by "handle"; alone or before another word it ends in the
            // refusal below. "setvideo x palette handle to 1234" sets the item here and the value
            // in the next branch.
            if (same(w, "palette") && c.more() && same(c.next(), "handle")) {
                p.dwItem = MCI_DGV_SETVIDEO_PALHANDLE;
                c.flags |= MCI_DGV_SETVIDEO_ITEM;
            } else if (same(w, "to")) {
                if (!c.more()) return MCIERR_MISSING_PARAMETER;
                if (!parse_number(c.next(), p.dwValue)) return MCIERR_BAD_INTEGER;
                c.flags |= MCI_DGV_SETVIDEO_VALUE;
            } else return MCIERR_UNRECOGNIZED_KEYWORD;
        }
        return mciSendCommandA(id, MCI_SETVIDEO, c.flags, reinterpret_cast<DWORD_PTR>(&p));
    }
    if (same(verb, "seek")) {
        MCI_SEEK_PARMS p{reinterpret_cast<DWORD_PTR>(callback), 0};
        while (c.more()) {
            std::string w = c.next();
            if (c.common(w)) continue;
            if (!same(w, "to")) return MCIERR_UNRECOGNIZED_KEYWORD;
            if (!c.more()) return MCIERR_MISSING_PARAMETER;
            std::string where = c.next();
            // The two words are tried before the number, and exactly one flag is added for each
            // "to". "seek x to 500" sends MCI_TO with 500 in the device's time format. A seek
            // without "to" is sent as it is, and command_on answers MCIERR_MISSING_PARAMETER.
            if (same(where, "start")) c.flags |= MCI_SEEK_TO_START;
            else if (same(where, "end")) c.flags |= MCI_SEEK_TO_END;
            else if (parse_number(where, p.dwTo)) c.flags |= MCI_TO;
            else return MCIERR_BAD_INTEGER;
        }
        return mciSendCommandA(id, MCI_SEEK, c.flags, reinterpret_cast<DWORD_PTR>(&p));
    }
    if (same(verb, "set")) {
        // Larger than the MCI_SET_PARMS that command_on reads, so both must begin with the same
        // fields, dwTimeFormat among them.
        MCI_DGV_SET_PARMS p{reinterpret_cast<DWORD_PTR>(callback), 0, 0, 0, 0};
        while (c.more()) {
            std::string w = c.next();
            if (c.common(w)) continue;
            if (same(w, "speed")) {
                if (!c.more()) return MCIERR_MISSING_PARAMETER;
                if (!parse_number(c.next(), p.dwSpeed)) return MCIERR_BAD_INTEGER;
                // A built-in device takes a set with the speed alone as a success without effect,
                // since command_on looks only at the time format flag.
                c.flags |= MCI_DGV_SET_SPEED;
                continue;
            }
            // The setting is the word pair "time format". The checks run left to right, so next()
            // is called only when a word is left.
            if (!same(w, "time") || !c.more() || !same(c.next(), "format")) return MCIERR_UNRECOGNIZED_KEYWORD;
            if (!c.more()) return MCIERR_MISSING_PARAMETER;
            std::string f = c.next();
            // The format goes by name only; a number in its place is refused as a bad time format.
            if (same(f, "milliseconds") || same(f, "ms")) p.dwTimeFormat = MCI_FORMAT_MILLISECONDS;
            else if (same(f, "samples")) p.dwTimeFormat = MCI_FORMAT_SAMPLES;
            else if (same(f, "bytes")) p.dwTimeFormat = MCI_FORMAT_BYTES;
            else return MCIERR_BAD_TIME_FORMAT;
            c.flags |= MCI_SET_TIME_FORMAT;
        }
        return mciSendCommandA(id, MCI_SET, c.flags, reinterpret_cast<DWORD_PTR>(&p));
    }
    if (same(verb, "status")) {
        MCI_STATUS_PARMS p{reinterpret_cast<DWORD_PTR>(callback), 0, 0, 0};
        bool have_item = false;
        while (c.more()) {
            std::string w = c.next();
            if (c.common(w)) continue;
            // A command asks for one item. Only wait and notify may stand beside it, before or
            // after.
            if (have_item) return MCIERR_UNRECOGNIZED_KEYWORD;
            have_item = true;
            if (same(w, "position")) {
                p.dwItem = MCI_STATUS_POSITION;
                // Looked at but not taken, so in "status x position wait" the second word is still
                // there for common(). The item stays the position, and the extra flag asks for the
                // start.
                if (c.more() && same(c.words[c.at], "start")) {
                    ++c.at;
                    c.flags |= MCI_STATUS_START;
                }
            } else if (same(w, "window") && c.more() && same(c.words[c.at], "handle")) {
                // Takes "handle", which the condition has only looked at.
                ++c.at;
                p.dwItem = MCI_DGV_STATUS_HWND;
            }
            else if (same(w, "length"))
                p.dwItem = MCI_STATUS_LENGTH;
            else if (same(w, "mode")) p.dwItem = MCI_STATUS_MODE;
            else if (same(w, "ready")) p.dwItem = MCI_STATUS_READY;
            else if (same(w, "time") && c.more() && same(c.next(), "format")) p.dwItem = MCI_STATUS_TIME_FORMAT;
            else return MCIERR_UNRECOGNIZED_KEYWORD;
        }
        // "status x wait" ends here: the common words alone name no item.
        if (!have_item) return MCIERR_MISSING_PARAMETER;
        MCIERROR r = mciSendCommandA(id, MCI_STATUS, c.flags | MCI_STATUS_ITEM, reinterpret_cast<DWORD_PTR>(&p));
        if (r) return r;
        // Mode, time format and readiness become words; the rest, such as length and position, are
        // decimal numbers in the device's time format, so 1500 ms reads "1500".
        std::string text = p.dwItem == MCI_STATUS_MODE          ? mode_text(static_cast<DWORD>(p.dwReturn))
                           : p.dwItem == MCI_STATUS_TIME_FORMAT ? format_text(static_cast<DWORD>(p.dwReturn))
                           : p.dwItem == MCI_STATUS_READY       ? (p.dwReturn ? "true" : "false")
                                                                : std::to_string(p.dwReturn);
        return answer(text, ret, ret_size);
    }
    // Reached only when the device name was found, as mciSendStringA looks that up first. An
    // unknown verb on an unknown device is reported as a bad name.
    return MCIERR_UNRECOGNIZED_COMMAND;
}

}  // namespace

// Splits the command, finds the device by its name and leaves the rest to do_open or do_command.
// The order of the checks decides which error a command with several mistakes gets.
MCIERROR mciSendStringA(LPCSTR command, LPSTR ret, UINT ret_size, HWND callback) {
    // Done before any check, so a failed command, or one with no answer, leaves an empty string
    // instead of old contents.
    if (ret && ret_size) ret[0] = '\0';
    if (!command) return MCIERR_MISSING_COMMAND_STRING;
    Parsed c;
    if (MCIERROR r = tokenize(command, c.words)) return r;
    if (c.words.empty()) return MCIERR_MISSING_COMMAND_STRING;
    // A lone "play" ends here; a string of blanks has already been reported as a missing command.
    if (c.words.size() < 2) return MCIERR_MISSING_DEVICE_NAME;
    const std::string verb = c.words[0];
    // Handled before the lookup, because the name of a device still to be opened is not in the
    // registry yet.
    if (same(verb, "open")) return do_open(c, callback, ret, ret_size);
    MCIDEVICEID id;
    // Only "close" understands "all". It is tested before the lookup, so it closes everything even
    // if a device is named "all".
    if (same(verb, "close") && same(c.words[1], "all")) {
        id = MCI_ALL_DEVICE_ID;
    } else {
        id = mci_find_device(c.words[1]);
        // The lookup returns 0 for an unknown name. If another thread closes the device after
        // this, mciSendCommandA answers MCIERR_INVALID_DEVICE_ID.
        if (!id) return MCIERR_INVALID_DEVICE_NAME;
    }
    return do_command(verb, c, id, callback, ret, ret_size);
}

// Finds the text by a linear search of the table. The result tells whether the code is known, and
// it does so even without a buffer.
BOOL mciGetErrorStringA(MCIERROR error, LPSTR text, UINT length) {
    struct Entry {
        MCIERROR code;
        const char* text;
    };
    static const Entry kTexts[] = {
        {0, "The specified command was carried out."},
        {MCIERR_INVALID_DEVICE_ID, "Invalid MCI device ID. Use the ID returned when opening the MCI device."},
        {MCIERR_UNRECOGNIZED_KEYWORD, "The driver cannot recognize the specified command parameter."},
        {MCIERR_UNRECOGNIZED_COMMAND, "The driver cannot recognize the specified command."},
        {MCIERR_HARDWARE, "There is a problem with your media device."},
        {MCIERR_INVALID_DEVICE_NAME, "The specified device is not open or is not recognized by MCI."},
        {MCIERR_OUT_OF_MEMORY, "Not enough memory available for this task."},
        {MCIERR_DEVICE_OPEN, "The device name is already being used as an alias by this application."},
        {MCIERR_MISSING_COMMAND_STRING, "No command was specified."},
        {MCIERR_PARAM_OVERFLOW, "The output string was too large to fit in the return buffer."},
        {MCIERR_BAD_INTEGER, "The specified integer is invalid for this command."},
        {MCIERR_MISSING_PARAMETER, "The specified command requires a parameter. Please supply one."},
        {MCIERR_UNSUPPORTED_FUNCTION, "The MCI device you are using does not support the specified command."},
        {MCIERR_FILE_NOT_FOUND, "Cannot find the specified file. Make sure the path and filename are correct."},
        {MCIERR_INTERNAL, "A problem occurred in initializing MCI."},
        {MCIERR_EXTENSION_NOT_FOUND, "The specified extension has no device type associated with it."},
        {MCIERR_OUTOFRANGE, "The specified parameter is out of range for the specified command."},
        {MCIERR_DUPLICATE_ALIAS, "The specified alias is already being used in this application."},
        {MCIERR_MISSING_DEVICE_NAME, "A device name must be specified for this command."},
        {MCIERR_BAD_TIME_FORMAT, "The specified value for the time format is invalid."},
        {MCIERR_INVALID_FILE, "The file format of the specified file is not supported."},
        {MCIERR_NULL_PARAMETER_BLOCK, "A null parameter block was passed to MCI."},
        {MCIERR_DEVICE_NOT_INSTALLED, "The specified device is not installed on the system."},
        {MCIERR_CANNOT_LOAD_DRIVER, "The specified device driver cannot be loaded."},
        {MCIERR_BAD_CONSTANT, "The specified parameter value is unknown for this command."},
        {MCIERR_DEVICE_NOT_READY, "The device is not ready."},
        {MCIERR_FLAGS_NOT_COMPATIBLE, "The specified parameters cannot be used together."},
    };
    for (const Entry& e : kTexts) {
        if (e.code != error) continue;
        // A text too long is cut and still ended with a zero: for code 0 a length of 10 gives "The
        // speci". Unlike answer(), this is no error.
        if (text && length) std::snprintf(text, length, "%s", e.text);
        return TRUE;
    }
    // An unknown code clears the buffer, so the caller does not show an earlier text.
    if (text && length) text[0] = '\0';
    return FALSE;
}
