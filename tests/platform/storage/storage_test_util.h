/*
 * Gives the compound-file tests an owner for COM references, whole-stream reads and writes by
 * name, and repeatable content. The stream helpers release their stream before returning, so a
 * test can open the same element exclusively right after.
 */
#pragma once
// Small helpers shared by the compound-file tests.
#include <string>
#include <vector>

#include "platform/storage/ole_storage.h"

namespace kestrova::test {

// Owns one COM reference.
template <class T>
class Ref {
public:
    Ref() = default;
    explicit Ref(T* p) : p_(p) {}
    ~Ref() { reset(); }
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    void reset() {
        if (p_) p_->Release();
        p_ = nullptr;
    }
    // Releases the held reference first, so one Ref can serve several opens in turn without
    // leaking.
    T** out() {
        reset();
        return &p_;
    }
    T* get() const { return p_; }
    T* operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }

private:
    T* p_ = nullptr;
};

// Copies char by char without decoding, so names and paths must be ASCII.
inline std::u16string W(const std::string& s) { return std::u16string(s.begin(), s.end()); }

inline std::string pattern_bytes(size_t n, unsigned seed) {
    std::string s(n, '\0');
    unsigned x = seed * 2654435761u + 1;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        // Takes bits 16 to 23, because the lowest bits of such a generator repeat after a few
        // steps.
        s[i] = static_cast<char>(x >> 16);
    }
    return s;
}

inline HRESULT write_stream(IStorage* parent, const std::string& name, const std::string& bytes) {
    Ref<IStream> s;
    HRESULT hr = parent->CreateStream(W(name).c_str(), STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0, s.out());
    if (hr != S_OK) return hr;
    ULONG written = 0;
    return bytes.empty() ? S_OK : s->Write(bytes.data(), static_cast<ULONG>(bytes.size()), &written);
}

// The whole stream, or "<error>" when it cannot be opened.
inline std::string read_stream(IStorage* parent, const std::string& name) {
    Ref<IStream> s;
    if (parent->OpenStream(W(name).c_str(), nullptr, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, s.out()) != S_OK) {
        return "<error>";
    }
    std::string out;
    char buf[70000];
    for (;;) {
        ULONG n = 0;
        // The end is S_OK with a count of 0: 150000 bytes arrive as 70000, 70000 and 10000, then
        // 0.
        if (s->Read(buf, sizeof buf, &n) != S_OK) return "<read error>";
        if (n == 0) break;
        out.append(buf, n);
    }
    return out;
}

inline std::string narrow(const OLECHAR* w) {
    std::string s;
    for (; w && *w; ++w) s.push_back(static_cast<char>(*w));
    return s;
}

}  // namespace kestrova::test
