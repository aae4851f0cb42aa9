/*
 * Turns the message box calls into a MessageBoxRequest and finds who answers it. show_message_box
 * tries the hook first, then the shower for the request's source, then the general shower; with
 * none set it prints the request to stderr and picks an answer itself. The hook and showers are
 * shared by all threads and guarded by one mutex. The setters hand back the previous callable, so
 * a caller can restore it later.
 */
#include "platform/base/message_box.h"

#include <cstdio>
#include <mutex>

namespace kestrova {
namespace {

// A function-local static is made on first use, so it is ready even when a static object in
// another file installs a hook.
std::mutex& hook_lock() {
    static std::mutex m;
    return m;
}

MessageBoxHook& hook() {
    static MessageBoxHook h;
    return h;
}

// Source values index the slots directly, so this must grow with the enumeration.
constexpr size_t kSources = 4;  // the values of MessageBoxRequest::Source

// Slot 0..kSources-1: one per source; slot kSources: the general shower.
MessageBoxShower& shower_slot(size_t i) {
    static MessageBoxShower slots[kSources + 1];
    return slots[i];
}

MessageBoxShower swap_shower(size_t i, MessageBoxShower s) {
    std::lock_guard g(hook_lock());
    // The moved-from slot is refilled before the lock is released, so no other thread sees it half
    // changed.
    MessageBoxShower previous = std::move(shower_slot(i));
    shower_slot(i) = std::move(s);
    return previous;
}

const char* source_name(MessageBoxRequest::Source s) {
    switch (s) {
    case MessageBoxRequest::Source::message_box: return "MessageBox";
    case MessageBoxRequest::Source::afx_text:
    case MessageBoxRequest::Source::afx_id: return "AfxMessageBox";
    case MessageBoxRequest::Source::information: return "CInformation";
    }
    return "box";
}

}  // namespace

int default_message_box_answer(UINT type) {
    // One row per button set, columns in button order; 0 marks a position without a button.
    static const int kButtons[7][3] = {
        {IDOK, 0, 0},                        // MB_OK
        {IDOK, IDCANCEL, 0},                 // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},        // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},             // MB_YESNOCANCEL
        {IDYES, IDNO, 0},                    // MB_YESNO
        {IDRETRY, IDCANCEL, 0},              // MB_RETRYCANCEL
        {IDCANCEL, IDTRYAGAIN, IDCONTINUE},  // MB_CANCELTRYCONTINUE
    };
    const UINT kind = type & MB_TYPEMASK;
    // The mask lets through values up to 15, but the table has rows only for 0 to 6.
    if (kind > 6) return IDOK;
    // MB_YESNO with MB_DEFBUTTON2 is 0x104: row 4, column 1, so IDNO.
    const UINT which = (type & MB_DEFMASK) >> 8;
    // A default button the box does not have, such as the second of MB_OK, falls back to the
    // first.
    if (which < 3 && kButtons[kind][which] != 0) return kButtons[kind][which];
    return kButtons[kind][0];
}

MessageBoxHook set_message_box_hook(MessageBoxHook h) {
    std::lock_guard g(hook_lock());
    MessageBoxHook previous = std::move(hook());
    hook() = std::move(h);
    return previous;
}

MessageBoxShower set_message_box_shower(MessageBoxShower shower) {
    return swap_shower(kSources, std::move(shower));
}

MessageBoxShower set_message_box_shower(MessageBoxRequest::Source source, MessageBoxShower shower) {
    const auto i = static_cast<size_t>(source);
    // A source outside the slots is not stored, and an empty shower comes back.
    return i < kSources ? swap_shower(i, std::move(shower)) : MessageBoxShower{};
}

int show_message_box(const MessageBoxRequest& request) {
    MessageBoxHook current;
    {
        // The callable is copied under the lock and called after its release. The mutex is not
        // recursive, so a hook that showed another box or replaced itself would otherwise
        // deadlock.
        std::lock_guard g(hook_lock());
        current = hook();
        const auto i = static_cast<size_t>(request.source);
        if (!current && i < kSources) current = shower_slot(i);
        if (!current) current = shower_slot(kSources);
    }
    if (current) return current(request);
    // No dialog yet: leave a trace of what the user would have been asked.
    std::fprintf(stderr, "[%s] caption \"%s\" type 0x%X help %u: ", source_name(request.source),
                 request.caption.c_str(), request.type, request.help_id);
    if (request.caption_id != 0) std::fprintf(stderr, "caption id %u ", request.caption_id);
    if (request.text_id != 0) std::fprintf(stderr, "text id %u ", request.text_id);
    std::fprintf(stderr, "\"%s\"\n", request.text.c_str());
    // A nonzero `unanswered` overrides the answer worked out from the button type.
    return request.unanswered != 0 ? request.unanswered : default_message_box_answer(request.type);
}

}  // namespace kestrova

int MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
    kestrova::MessageBoxRequest r;
    r.source = kestrova::MessageBoxRequest::Source::message_box;
    r.owner = owner;
    // Null becomes an empty text, as a string cannot be built from a null pointer.
    r.text = text ? text : "";
    // Windows shows "Error" when no caption is given.
    r.caption = caption ? caption : "Error";
    r.type = type;
    return kestrova::show_message_box(r);
}

int AfxMessageBox(LPCSTR text, UINT type, UINT help_id) {
    kestrova::MessageBoxRequest r;
    r.source = kestrova::MessageBoxRequest::Source::afx_text;
    r.text = text ? text : "";
    r.type = type;
    r.help_id = help_id;
    return kestrova::show_message_box(r);
}

int AfxMessageBox(UINT text_id, UINT type, UINT help_id) {
    kestrova::MessageBoxRequest r;
    r.source = kestrova::MessageBoxRequest::Source::afx_id;
    // The text is not looked up here; whoever answers gets just the id.
    r.text_id = text_id;
    r.type = type;
    // The framework's default help id for a text given by id is the id itself.
    r.help_id = help_id == static_cast<UINT>(-1) ? text_id : help_id;
    return kestrova::show_message_box(r);
}
