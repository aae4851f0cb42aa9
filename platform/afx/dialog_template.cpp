/*
 * Decodes the binary DIALOG and DIALOGEX layouts into a DialogTemplate and converts dialog units
 * into pixels. load_dialog_template finds the resource and hands its bytes and size to
 * parse_dialog_template, which reads them in order through a Reader. A read past the end gives
 * zero and marks the Reader as failed for good, so the parser can read a run of fields and check
 * ok() once, before it relies on them.
 */
#include "platform/afx/dialog_template.h"

#include <cstring>

#include "platform/afx/afx_constants.h"
#include "platform/afx/app.h"
#include "platform/base/code_page.h"
#include "platform/resources/resource.h"

namespace kestrova::afx {

namespace {

// A cursor over bytes it does not own, which must outlive it. The position may pass the end after
// align4, so later reads check it again.
class Reader {
public:
    Reader(const BYTE* data, size_t size) : data_(data), size_(size) {}
    bool ok() const { return ok_; }
    size_t at() const { return at_; }

    WORD word() {
        WORD v = 0;
        take(&v, 2);
        return v;
    }
    DWORD dword() {
        DWORD v = 0;
        take(&v, 4);
        return v;
    }
    short sword() { return static_cast<short>(word()); }
    // A string, an ordinal (0xFFFF then a number) or nothing (0).
    std::string sz_or_ordinal(WORD* ordinal = nullptr) {
        if (ordinal) *ordinal = 0;
        // Only looks, so that the first character of a plain string is still there for
        // utf16_string. A leading zero is consumed there as the terminator and gives an empty
        // string.
        WORD first = peek_word();
        if (first == 0xFFFF) {
            word();
            WORD n = word();
            if (ordinal) *ordinal = n;
            return "#" + std::to_string(n);
        }
        return utf16_string();
    }
    std::string utf16_string() {
        std::u16string s;
        for (;;) {
            WORD c = word();
            // The test of ok_ ends a string that has no terminator at the end of the data.
            if (!ok_ || c == 0) break;
            s.push_back(static_cast<char16_t>(c));
        }
        return to_ansi(s);
    }
    void align4() {
        // Rounds up to a multiple of four, counted from the start of the template: 30 becomes 32,
        // and 32 stays.
        at_ = (at_ + 3) & ~static_cast<size_t>(3);
        if (at_ > size_) ok_ = false;
    }
    void skip(size_t n) {
        if (n > size_ - std::min(at_, size_)) {
            ok_ = false;
            return;
        }
        at_ += n;
    }
    std::vector<BYTE> bytes(size_t n) {
        std::vector<BYTE> v;
        // Compares with the bytes left instead of adding n to the position, which could overflow.
        // The min keeps the subtraction from wrapping when the position is past the end.
        if (n > size_ - std::min(at_, size_)) {
            ok_ = false;
            return v;
        }
        v.assign(data_ + at_, data_ + at_ + n);
        at_ += n;
        return v;
    }

private:
    WORD peek_word() const {
        if (at_ + 2 > size_) return 0;
        WORD v;
        std::memcpy(&v, data_ + at_, 2);
        return v;
    }
    void take(void* out, size_t n) {
        // On failure the output is left untouched, which is why the callers start from zero.
        if (!ok_ || at_ + n > size_) {
            ok_ = false;
            return;
        }
        std::memcpy(out, data_ + at_, n);
        at_ += n;
    }
    static std::string to_ansi(const std::u16string& s) {
        if (s.empty()) return {};
        const auto* w = reinterpret_cast<LPCWSTR>(s.data());
        // The first call only measures, the second fills. The length is passed explicitly, so no
        // terminator is counted or written.
        const int n = WideCharToMultiByte(CP_ACP, 0, w, static_cast<int>(s.size()), nullptr, 0, nullptr, nullptr);
        std::string out(static_cast<size_t>(std::max(n, 0)), '\0');
        if (n > 0) WideCharToMultiByte(CP_ACP, 0, w, static_cast<int>(s.size()), out.data(), n, nullptr, nullptr);
        return out;
    }

    const BYTE* data_;
    size_t size_;
    size_t at_ = 0;
    bool ok_ = true;
};

// A class given by name arrives with ordinal 0 and keeps its name; an ordinal not listed keeps its
// "#n" form.
std::string predefined_class(WORD ordinal, std::string name) {
    switch (ordinal) {
        case 0x80: return "Button";
        case 0x81: return "Edit";
        case 0x82: return "Static";
        case 0x83: return "ListBox";
        case 0x84: return "ScrollBar";
        case 0x85: return "ComboBox";
        default: return name;
    }
}

}  // namespace

std::optional<DialogTemplate> parse_dialog_template(const BYTE* data, size_t size) {
    if (data == nullptr) return std::nullopt;
    Reader r(data, size);
    DialogTemplate t;
    WORD count = 0;
    const WORD version = r.word();
    const WORD signature = r.word();
    t.extended = version == 1 && signature == 0xFFFF;
    if (t.extended) {
        r.dword();  // help id
        t.ex_style = r.dword();
        t.style = r.dword();
    } else {
        // A DIALOG has no version or signature: the two words just read are the halves of its
        // style, so reading starts again from the first byte.
        Reader again(data, size);
        r = again;
        t.style = r.dword();
        t.ex_style = r.dword();
    }
    count = r.word();
    t.x = r.sword();
    t.y = r.sword();
    t.cx = r.sword();
    t.cy = r.sword();
    t.menu = r.sz_or_ordinal();
    t.class_name = r.sz_or_ordinal();
    t.caption = r.utf16_string();
    if (t.style & (DS_SETFONT | DS_FIXEDSYS)) {
        t.point_size = r.word();
        if (t.extended) {
            r.word();  // weight
            r.word();  // italic, charset
        }
        t.face_name = r.utf16_string();
    }
    // Checked before count is used, since a failed read would leave it at zero and pass for a
    // template without controls.
    if (!r.ok()) return std::nullopt;
    // Every item takes at least 18 bytes: a count larger than the rest
    // of the template could hold is a damaged template.
    if (static_cast<size_t>(count) * 18 > size - std::min(size, r.at())) return std::nullopt;
    for (WORD i = 0; i < count; ++i) {
        // Each item starts on a four-byte boundary, whatever the length of the strings or data
        // before it.
        r.align4();
        DialogItem item;
        if (t.extended) {
            item.help_id = r.dword();
            item.ex_style = r.dword();
            item.style = r.dword();
        } else {
            item.style = r.dword();
            item.ex_style = r.dword();
        }
        item.x = r.sword();
        item.y = r.sword();
        item.cx = r.sword();
        item.cy = r.sword();
        item.id = t.extended ? r.dword() : r.word();
        WORD ordinal = 0;
        std::string cls = r.sz_or_ordinal(&ordinal);
        item.class_name = predefined_class(ordinal, cls);
        item.text = r.sz_or_ordinal();
        // With a value of 6 here, a DIALOG item has 4 bytes of data and a DIALOGEX item has 6.
        const WORD extra = r.word();
        if (extra) {
            // DIALOG items count the size word itself; DIALOGEX items do not.
            item.creation_data = r.bytes(t.extended ? extra : (extra >= 2 ? extra - 2u : 0u));
        }
        if (!r.ok()) return std::nullopt;
        t.items.push_back(std::move(item));
    }
    return t;
}

std::optional<DialogTemplate> load_dialog_template(LPCSTR name) {
    for (HINSTANCE module : {AfxGetResourceHandle(), static_cast<HINSTANCE>(nullptr)}) {
        HRSRC res = FindResourceA(module, name, RT_DIALOG);
        if (res == nullptr) continue;
        const auto* bytes = static_cast<const BYTE*>(LockResource(LoadResource(module, res)));
        if (bytes == nullptr) continue;
        // The first resource found decides: if it is damaged the result is nullopt, and the
        // program's own copy is not tried.
        return parse_dialog_template(bytes, SizeofResource(module, res));
    }
    return std::nullopt;
}

SIZE dialog_base_units(const DialogTemplate& t) {
    // The plain look's fonts: an 8-point face averages 6 by 13 pixels, the
    // system font 8 by 16; other sizes scale from the 8-point one.
    if (t.point_size == 0) return SIZE{8, 16};
    const int pt = t.point_size;
    // Adding 4 before dividing by 8 rounds to the nearest pixel: 9 points give 58 / 8 = 7 by 121 /
    // 8 = 15. The lower bound of 1 keeps tiny sizes from collapsing to zero.
    return SIZE{std::max(1, (6 * pt + 4) / 8), std::max(1, (13 * pt + 4) / 8)};
}

RECT dialog_units_to_pixels(const DialogTemplate& t, short x, short y, short cx, short cy) {
    const SIZE base = dialog_base_units(t);
    auto px = [&](int v) { return (v * base.cx) / 4; };
    auto py = [&](int v) { return (v * base.cy) / 8; };
    // The far edges are converted as positions, not as sizes, so neighbours meet without rounding
    // gaps. With a base width of 6, x = 3 and cx = 3 give edges 4 and 9, and a control at x = 6
    // also starts at 9.
    return RECT{px(x), py(y), px(x + cx), py(y + cy)};
}

}  // namespace kestrova::afx
