#pragma once
// The student map of "SUIVI.SER" (key: the folder name, value: the
// student's name), walked in the order of the framework's string map of 17
// buckets that the list's files have always been written in: buckets in
// ascending order of the key's hash modulo 17, each from its newest entry.
// Unlike that map, a lookup costs the same however long the list is, so
// loading, looking up and writing a list are linear in its length.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/win_types.h"

class StudentMap {
public:
    // Replaces the map by the archived map in `bytes` (a count, then each
    // key and value as archived strings). False, the map left empty, when
    // they do not read as one; `accept` (folder, name) refusing an entry
    // stops the reading there as well.
    template <class Accept>
    bool Load(std::span<const BYTE> bytes, Accept accept) {
        return LoadChecked(bytes, [](const CString& folder, const CString& name, void* a) {
            return (*static_cast<Accept*>(a))(folder, name);
        }, &accept);
    }

    INT_PTR GetCount() const { return static_cast<INT_PTR>(m_index.size()); }
    BOOL Lookup(const CString& folder, CString& name) const;
    // Sets the name of a folder; a new folder goes first of its bucket.
    void SetAt(const CString& folder, const CString& name);
    BOOL RemoveKey(const CString& folder);
    // The first folder, in walk order, whose name the list's lookup takes
    // for `name` (the profile's rule: blanks around it and letter case do
    // not count); "" when there is none.
    CString FolderOfName(const CString& name) const;

    // Every entry in walk order.
    template <class Visit>
    void ForEach(Visit visit) const {
        for (const std::vector<uint32_t>& bucket : m_buckets)
            for (auto i = bucket.rbegin(); i != bucket.rend(); ++i) visit(m_entries[*i].folder, m_entries[*i].name);
    }

    // "SUIVI.SER" as the framework's archive of the map stores it.
    std::vector<BYTE> ArchiveBytes() const;
    // "LISTE.TXT": "[Eleve]" then one name=folder line per entry, CR LF.
    std::vector<BYTE> ListText() const;

    static constexpr UINT kBuckets = 17;

private:
    using AcceptFn = bool (*)(const CString&, const CString&, void*);
    bool LoadChecked(std::span<const BYTE> bytes, AcceptFn accept, void* context);

    struct Entry {
        CString folder, name;
    };
    std::vector<Entry> m_entries;  // removed ones stay, unreached
    std::array<std::vector<uint32_t>, kBuckets> m_buckets;  // oldest first
    std::unordered_map<std::string, uint32_t> m_index;
};
