#pragma once
// Archives as bytes, and bytes back as an archive, for history layouts.
#include <initializer_list>
#include <string>

#include "platform/fs/archive.h"
#include "platform/base/exceptions.h"
#include "platform/fs/mem_file.h"

namespace kestrova::test {

template <class Write>
std::string Archived(Write write) {
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        write(ar);
        ar.Close();
    }
    std::string s(file.GetLength(), '\0');
    file.SeekToBegin();
    file.Read(s.data(), static_cast<UINT>(s.size()));
    return s;
}

// Reads bytes through a loading archive.
template <class Read>
void LoadFrom(const std::string& bytes, Read read) {
    CMemFile file;
    file.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    read(ar);
}

// The cause of the archive exception f throws, -1 when it throws none.
template <class F>
int ArchiveCause(F f) {
    try {
        f();
    } catch (CArchiveException* e) {
        const int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return -1;
}

inline std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}
inline std::string U32(unsigned v) {
    return Bytes({int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF), int(v >> 24)});
}
// An archived string shorter than 255 bytes: its length byte, then the text.
inline std::string Str(const std::string& text) { return std::string(1, static_cast<char>(text.size())) + text; }

}  // namespace kestrova::test
