#pragma once
// The framework's hashed maps: CMap<KEY, ARG_KEY, VALUE, ARG_VALUE> and its
// named forms, with the framework's hashing and walk order, because files
// written by walking a map come out in that order:
// - a string key hashes as h = h*33 + c over its bytes up to the first NUL,
//   from 0, in 32 bits, each byte a *signed* char as the original compiler
//   had it (0xE9 adds 0xFFFFFFE9); any other key (a number or a pointer,
//   taken as 32 bits) hashes as key >> 4;
// - the bucket is hash % table size (17 unless InitHashTable says), and the
//   table is made at the first insertion;
// - a new association goes to the head of its bucket's chain;
// - GetStartPosition/GetNextAssoc walk the buckets in ascending order, each
//   chain from its head (newest first).
#include <stdexcept>
#include <type_traits>
#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/win_types.h"

class CObject;

namespace kestrova {
inline UINT hash_string_key(LPCSTR key) {
    UINT hash = 0;
    if (key != nullptr)
        for (; *key != '\0'; ++key) hash = (hash << 5) + hash + static_cast<UINT>(static_cast<int>(static_cast<signed char>(*key)));
    return hash;
}
}  // namespace kestrova

template <class ARG_KEY>
UINT HashKey(ARG_KEY key) {
    using K = std::remove_cv_t<std::remove_reference_t<ARG_KEY>>;
    if constexpr (std::is_same_v<K, CString>) {
        return kestrova::hash_string_key(key.GetString());
    } else if constexpr (std::is_same_v<K, const char*> || std::is_same_v<K, char*>) {
        return kestrova::hash_string_key(key);
    } else if constexpr (std::is_pointer_v<K>) {
        return static_cast<UINT>(static_cast<DWORD>(reinterpret_cast<uintptr_t>(key))) >> 4;
    } else {
        return static_cast<UINT>(static_cast<DWORD>(key)) >> 4;
    }
}

template <class KEY, class ARG_KEY, class VALUE, class ARG_VALUE>
class CMap {
public:
    explicit CMap(INT_PTR block_size = 10) { (void)block_size; }
    CMap(const CMap&) = delete;
    CMap& operator=(const CMap&) = delete;
    virtual ~CMap() { RemoveAll(); }

    INT_PTR GetCount() const { return count_; }
    INT_PTR GetSize() const { return count_; }
    BOOL IsEmpty() const { return count_ == 0; }

    BOOL Lookup(ARG_KEY key, VALUE& value) const {
        const Assoc* a = find(key);
        if (a == nullptr) return FALSE;
        value = a->value;
        return TRUE;
    }
    // The value of key, made (value-initialised) when absent.
    VALUE& operator[](ARG_KEY key) {
        if (Assoc* a = find(key)) return a->value;
        if (table_.empty()) table_.assign(table_size_, nullptr);
        UINT bucket = HashKey<ARG_KEY>(key) % table_size_;
        Assoc* a = new Assoc{KEY(key), VALUE(), bucket, table_[bucket]};
        table_[bucket] = a;
        ++count_;
        return a->value;
    }
    void SetAt(ARG_KEY key, ARG_VALUE value) { (*this)[key] = value; }

    BOOL RemoveKey(ARG_KEY key) {
        if (table_.empty()) return FALSE;
        for (Assoc** link = &table_[HashKey<ARG_KEY>(key) % table_size_]; *link != nullptr; link = &(*link)->next) {
            if ((*link)->key == key) {
                Assoc* a = *link;
                *link = a->next;
                delete a;
                --count_;
                return TRUE;
            }
        }
        return FALSE;
    }
    void RemoveAll() {
        for (Assoc* head : table_)
            for (Assoc* a = head; a != nullptr;) {
                Assoc* next = a->next;
                delete a;
                a = next;
            }
        table_.clear();
        count_ = 0;
    }

    POSITION GetStartPosition() const { return count_ == 0 ? nullptr : BEFORE_START_POSITION; }
    // The association at pos (the first one for BEFORE_START_POSITION); pos
    // moves to the next, null after the last. Removing the association just
    // returned keeps pos valid.
    void GetNextAssoc(POSITION& pos, KEY& key, VALUE& value) const {
        if (pos == nullptr || table_.empty()) throw std::out_of_range("CMap: no position");
        const Assoc* a = pos == BEFORE_START_POSITION ? first_from(0) : reinterpret_cast<const Assoc*>(pos);
        if (a == nullptr) throw std::out_of_range("CMap: no position");
        const Assoc* next = a->next != nullptr ? a->next : first_from(a->bucket + 1);
        key = a->key;
        value = a->value;
        pos = reinterpret_cast<POSITION>(const_cast<Assoc*>(next));
    }

    UINT GetHashTableSize() const { return table_size_; }
    // Sets the number of buckets (0 is refused); associations already held
    // move to their new buckets.
    void InitHashTable(UINT size, BOOL alloc_now = TRUE) {
        if (size == 0) return;
        std::vector<Assoc*> held;
        for (Assoc* head : table_)
            for (Assoc* a = head; a != nullptr; a = a->next) held.push_back(a);
        table_.clear();
        table_size_ = size;
        if (alloc_now || !held.empty()) table_.assign(table_size_, nullptr);
        for (Assoc* a : held) {
            a->bucket = HashKey<ARG_KEY>(a->key) % table_size_;
            a->next = table_[a->bucket];
            table_[a->bucket] = a;
        }
    }

private:
    struct Assoc {
        KEY key;
        VALUE value;
        UINT bucket;
        Assoc* next;
    };

    Assoc* find(ARG_KEY key) const {
        if (table_.empty()) return nullptr;
        for (Assoc* a = table_[HashKey<ARG_KEY>(key) % table_size_]; a != nullptr; a = a->next)
            if (a->key == key) return a;
        return nullptr;
    }
    const Assoc* first_from(UINT bucket) const {
        for (; bucket < table_.size(); ++bucket)
            if (table_[bucket] != nullptr) return table_[bucket];
        return nullptr;
    }

    std::vector<Assoc*> table_;
    UINT table_size_ = 17;
    INT_PTR count_ = 0;
};

// Named classes (not aliases) so that other headers can declare them ahead.
class CMapStringToString : public CMap<CString, LPCSTR, CString, LPCSTR> {
public:
    using CMap::CMap;
};
class CMapStringToPtr : public CMap<CString, LPCSTR, void*, void*> {
public:
    using CMap::CMap;
};
class CMapStringToOb : public CMap<CString, LPCSTR, CObject*, CObject*> {
public:
    using CMap::CMap;
};
class CMapWordToPtr : public CMap<WORD, WORD, void*, void*> {
public:
    using CMap::CMap;
};
class CMapWordToOb : public CMap<WORD, WORD, CObject*, CObject*> {
public:
    using CMap::CMap;
};
class CMapPtrToPtr : public CMap<void*, void*, void*, void*> {
public:
    using CMap::CMap;
};
class CMapPtrToWord : public CMap<void*, void*, WORD, WORD> {
public:
    using CMap::CMap;
};
