// Arbitrary bytes read through CArchive as a stored list of objects would be:
// counts, strings, and objects of a few classes that hold strings, numbers
// and further objects. A damaged archive must end in a CException, never a
// crash or a leak.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <vector>

#include "platform/fs/archive.h"
#include "platform/fs/archive_collections.h"
#include "platform/fs/archive_datetime.h"
#include "platform/base/exceptions.h"
#include "platform/fs/file.h"

// Every object the archive makes, so that each is freed once however the
// back references tie them together.
class CFuzzObject : public CObject {
public:
    CFuzzObject() { live().push_back(this); }
    ~CFuzzObject() override { std::erase(live(), this); }
    static std::vector<CFuzzObject*>& live() {
        static std::vector<CFuzzObject*> objects;
        return objects;
    }
};

// A leaf record: "CFuzzLeaf", schema 1.
class CFuzzLeaf : public CFuzzObject {
    DECLARE_SERIAL(CFuzzLeaf)
public:
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            ar << number << name << when;
        } else {
            ar >> number >> name >> when;
        }
    }
    DWORD number = 0;
    CString name;
    COleDateTime when;
};
IMPLEMENT_SERIAL(CFuzzLeaf, CObject, 1)

// Child objects and texts: "CFuzzTree", schema 2, versionable (schema 1 had
// no texts).
class CFuzzTree : public CFuzzObject {
    DECLARE_SERIAL(CFuzzTree)
public:
    void Serialize(CArchive& ar) override {
        if (ar.IsStoring()) {
            SerializeCollection(ar, children);
            SerializeCollection(ar, texts);
            return;
        }
        UINT schema = ar.GetObjectSchema();
        SerializeCollection(ar, children);
        if (schema >= 2) SerializeCollection(ar, texts);
    }
    CObArray children;
    CStringArray texts;
};
IMPLEMENT_SERIAL(CFuzzTree, CObject, VERSIONABLE_SCHEMA | 2)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<BYTE> copy(data, data + size);
    CMemFile file(copy.data(), static_cast<UINT>(copy.size()));
    try {
        CArchive ar(&file, CArchive::load, 64);
        CString title;
        ar >> title;
        DWORD_PTR n = ar.ReadCount();
        for (DWORD_PTR i = 0; i < n; ++i) {
            ar.ReadObject(nullptr);
        }
        CMapStringToString map;
        SerializeCollection(ar, map);
        char line[32];
        while (ar.ReadString(line, sizeof line) != nullptr) {
        }
    } catch (CException* e) {
        e->Delete();
    }
    auto& live = CFuzzObject::live();
    while (!live.empty()) delete live.back();
    return 0;
}
