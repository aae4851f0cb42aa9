/*
 * Keeps a folder-to-name map and converts it to and from archived bytes, and to a text list.
 * Entries sit in one growing vector; the buckets and the index both hold positions in it, so SetAt
 * and RemoveKey must change the two together. Lookups go through the index, while both writers and
 * the search by name walk the buckets.
 */
#include "tracking/student_map.h"

#include <algorithm>

#include "platform/base/coll_map.h"
#include "platform/base/exceptions.h"
#include "platform/fs/archive.h"
#include "platform/fs/mem_file.h"
#include "platform/registry/profile.h"

namespace {

UINT BucketOf(const CString& folder) { return kestrova::hash_string_key(folder.GetString()) % StudentMap::kBuckets; }

}  // namespace

bool StudentMap::LoadChecked(std::span<const BYTE> bytes, AcceptFn accept, void* context) {
    *this = StudentMap();
    bool whole = false;
    try {
        // Read in place: with no growth the memory file never writes to it.
        CMemFile memory(const_cast<BYTE*>(bytes.data()), static_cast<UINT>(bytes.size()));
        CArchive ar(&memory, CArchive::load, 4096);
        whole = true;
        // A count of 60000 over 10 bytes reserves only 5 entries, since each entry takes at least
        // one length byte for each of its two strings.
        const DWORD_PTR count = ar.ReadCount();
        // No more entries than the bytes could hold, whatever the count says.
        const size_t room = std::min<size_t>(count, bytes.size() / 2);
        m_entries.reserve(room);
        m_index.reserve(room);
        for (DWORD_PTR n = count; n > 0 && whole; --n) {
            CString folder, name;
            ar >> folder >> name;
            whole = accept(folder, name, context);
            if (whole) SetAt(folder, name);
        }
        ar.Close();
    } catch (CException* e) {
        e->Delete();
        whole = false;
    } catch (...) {
        whole = false;
    }
    // Drops the entries already set before a refusal or a read error.
    if (!whole) *this = StudentMap();
    return whole;
}

BOOL StudentMap::Lookup(const CString& folder, CString& name) const {
    const auto at = m_index.find(folder.str());
    if (at == m_index.end()) return FALSE;
    name = m_entries[at->second].name;
    return TRUE;
}

void StudentMap::SetAt(const CString& folder, const CString& name) {
    // The position is taken before the push below, so it is the new entry's own. A known folder
    // keeps its position and its place in the walk.
    const auto [at, added] = m_index.try_emplace(folder.str(), static_cast<uint32_t>(m_entries.size()));
    if (!added) {
        m_entries[at->second].name = name;
        return;
    }
    m_buckets[BucketOf(folder)].push_back(at->second);
    m_entries.push_back({folder, name});
}

BOOL StudentMap::RemoveKey(const CString& folder) {
    const auto at = m_index.find(folder.str());
    if (at == m_index.end()) return FALSE;
    std::vector<uint32_t>& bucket = m_buckets[BucketOf(folder)];
    // Must run before the index entry is erased, as it reads the position through it. The entry
    // itself stays, so later positions remain valid.
    for (auto i = bucket.begin(); i != bucket.end(); ++i)
        if (*i == at->second) {
            bucket.erase(i);
            break;
        }
    m_index.erase(at);
    return TRUE;
}

CString StudentMap::FolderOfName(const CString& name) const {
    CString found;
    bool any = false;
    ForEach([&](const CString& folder, const CString& listed) {
        // ForEach cannot stop early, so the flag keeps the first match.
        if (!any && kestrova::ini_names_equal(listed.view(), name.view())) {
            found = folder;
            any = true;
        }
    });
    return found;
}

std::vector<BYTE> StudentMap::ArchiveBytes() const {
    CMemFile memory(64 * 1024);
    {
        CArchive ar(&memory, CArchive::store, 4096);
        ar.WriteCount(static_cast<DWORD_PTR>(GetCount()));
        // Newest first within a bucket, so loading these bytes reverses the order inside each
        // bucket.
        ForEach([&](const CString& folder, const CString& name) { ar << folder << name; });
        // Flushes the archive's buffer before the length is read.
        ar.Close();
    }
    std::vector<BYTE> bytes(memory.GetLength());
    memory.SeekToBegin();
    if (!bytes.empty()) memory.Read(bytes.data(), static_cast<UINT>(bytes.size()));
    return bytes;
}

std::vector<BYTE> StudentMap::ListText() const {
    std::string text = "[Eleve]\r\n";
    ForEach([&](const CString& folder, const CString& name) {
        text += name.view();
        text += '=';
        text += folder.view();
        text += "\r\n";
    });
    return std::vector<BYTE>(text.begin(), text.end());
}
