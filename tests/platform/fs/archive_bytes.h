#pragma once
// Archive bytes for tests: what a storing archive writes, and loading from
// bytes written out by hand.
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "platform/fs/archive.h"
#include "platform/base/exceptions.h"
#include "platform/fs/file.h"

namespace kestrova::test {

using Bytes = std::vector<BYTE>;

inline Bytes concat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

inline Bytes text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// What an archive stores when `write` runs on it.
inline Bytes stored(const std::function<void(CArchive&)>& write) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        write(ar);
        ar.Close();
    }
    Bytes out(file.GetLength());
    file.SeekToBegin();
    file.Read(out.data(), static_cast<UINT>(out.size()));
    return out;
}

// Runs `read` on a loading archive over the bytes.
inline void load(const Bytes& bytes, const std::function<void(CArchive&)>& read) {
    Bytes copy = bytes;
    CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
    CArchive ar(&file, CArchive::load);
    read(ar);
}

// The cause of the CArchiveException that reading the bytes throws, or -1.
inline int archive_failure(const Bytes& bytes, const std::function<void(CArchive&)>& read) {
    try {
        load(bytes, read);
    } catch (CArchiveException* e) {
        int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return -1;
}

}  // namespace kestrova::test
