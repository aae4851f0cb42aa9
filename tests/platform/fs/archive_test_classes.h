#pragma once
// Small serial classes whose archive forms the archive tests work out by hand.
#include "platform/fs/archive.h"
#include "platform/base/object.h"

// Two ints: "CArcPoint", schema 1.
class CArcPoint : public CObject {
    DECLARE_SERIAL(CArcPoint)
public:
    CArcPoint() = default;
    CArcPoint(int x, int y) : x(x), y(y) {}
    void Serialize(CArchive& ar) override;
    int x = 0;
    int y = 0;
};

// A string: "CArcNamed", schema 5.
class CArcNamed : public CObject {
    DECLARE_SERIAL(CArcNamed)
public:
    CArcNamed() = default;
    explicit CArcNamed(const char* name) : name(name) {}
    void Serialize(CArchive& ar) override;
    CString name;
};

// Owns one child object, archived as an object: "CArcHolder", schema 1.
class CArcHolder : public CArcNamed {
    DECLARE_SERIAL(CArcHolder)
public:
    CArcHolder() = default;
    ~CArcHolder() override { delete child; }
    void Serialize(CArchive& ar) override;
    CObject* child = nullptr;
};

// Reads any older schema: "CArcVersioned", schema 3 with VERSIONABLE_SCHEMA.
// Schema 2 had no second field.
class CArcVersioned : public CObject {
    DECLARE_SERIAL(CArcVersioned)
public:
    void Serialize(CArchive& ar) override;
    UINT loadedSchema = 0;
    WORD first = 0;
    WORD second = 0;
};

// Creatable but not serial.
class CArcDynamicOnly : public CObject {
    DECLARE_DYNCREATE(CArcDynamicOnly)
};
