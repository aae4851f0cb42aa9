#pragma once
// CObject and its run-time classes: kind tests, dynamic creation, creation
// by class name (archives name the classes they hold) and serial schemas.
//
// Registration rule. A class's CRuntimeClass is a function-local static made
// at the first call of RUNTIME_CLASS(C) (C::GetThisClass), so it never
// depends on the order in which translation units are initialised. Every
// IMPLEMENT_DYNAMIC/DYNCREATE/SERIAL also makes that first call from a
// namespace-scope initialiser of its own translation unit, so a class is
// known by name from start-up whenever its object file is in the program.
// A static library only brings in object files that something refers to:
// a class that the program creates by name alone (nothing else names it)
// must be listed once with REGISTER_RUNTIME_CLASS(C) in a file that is
// certainly linked (the program's or the area's start-up file, or a test).
#include "platform/base/win_types.h"

class CArchive;
class CDumpContext;
class CObject;

struct CRuntimeClass {
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;  // 0xFFFF when the class is not serialisable
    CObject* (*m_pfnCreateObject)();
    CRuntimeClass* m_pBaseClass;
    CRuntimeClass* m_pNextClass = nullptr;  // the by-name registry's chain

    // Makes the record and enters it into the registry of names.
    CRuntimeClass(LPCSTR name, int size, UINT schema, CObject* (*create)(), CRuntimeClass* base);
    CRuntimeClass(const CRuntimeClass&) = delete;
    CRuntimeClass& operator=(const CRuntimeClass&) = delete;

    // A new object of the class, or nullptr when it cannot be created.
    CObject* CreateObject() const;
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;

    // The registered class of that exact name, or nullptr.
    static CRuntimeClass* FromName(LPCSTR lpszClassName);
    static CObject* CreateObject(LPCSTR lpszClassName);
};

class CObject {
public:
    virtual ~CObject() = default;

    static CRuntimeClass* GetThisClass();
    virtual CRuntimeClass* GetRuntimeClass() const;
    BOOL IsKindOf(const CRuntimeClass* pClass) const;
    BOOL IsSerializable() const;

    virtual void Serialize(CArchive& ar);
    virtual void AssertValid() const {}
    virtual void Dump(CDumpContext&) const {}

protected:
    CObject() = default;
    CObject(const CObject&) = default;
    CObject& operator=(const CObject&) = default;
};

// The OR-ed flag that lets a class read older schemas (see CArchive::GetObjectSchema).
#define VERSIONABLE_SCHEMA (0x80000000u)

#define RUNTIME_CLASS(class_name) (class_name::GetThisClass())

#define DECLARE_DYNAMIC(class_name)          \
public:                                      \
    static CRuntimeClass* GetThisClass();    \
    CRuntimeClass* GetRuntimeClass() const override;

#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name)       \
    static CObject* CreateObject();

#define DECLARE_SERIAL(class_name)  \
    DECLARE_DYNCREATE(class_name)   \
    friend CArchive& operator>>(CArchive& ar, class_name*& pOb);

#define KESTROVA_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, schema, create)                     \
    CRuntimeClass* class_name::GetThisClass() {                                                          \
        static CRuntimeClass s_class(#class_name, static_cast<int>(sizeof(class_name)), (schema), create, \
                                     RUNTIME_CLASS(base_class_name));                                    \
        return &s_class;                                                                                 \
    }                                                                                                    \
    CRuntimeClass* class_name::GetRuntimeClass() const { return class_name::GetThisClass(); }           \
    REGISTER_RUNTIME_CLASS(class_name)

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
    KESTROVA_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFFu, nullptr)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name)                           \
    CObject* class_name::CreateObject() { return new class_name; }                 \
    KESTROVA_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFFu, &class_name::CreateObject)

#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema)                                          \
    CObject* class_name::CreateObject() { return new class_name; }                                      \
    KESTROVA_IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, (wSchema), &class_name::CreateObject)  \
    [[maybe_unused]] CArchive& operator>>(CArchive& ar, class_name*& pOb) {                             \
        pOb = static_cast<class_name*>(kestrova::read_object_of(ar, RUNTIME_CLASS(class_name)));         \
        return ar;                                                                                      \
    }

// Makes the class known by name from start-up and keeps its object file in
// the program; one line at namespace scope of a file that is linked.
#define REGISTER_RUNTIME_CLASS(class_name)                                                  \
    [[maybe_unused]] static CRuntimeClass* const kestrova_registered_class_##class_name =   \
        RUNTIME_CLASS(class_name);

namespace kestrova {
// CArchive::ReadObject, reachable from IMPLEMENT_SERIAL without archive.h.
// Defined with the archive (platform_fs): a program that implements a serial
// class links that layer, as it reads such classes from archives.
CObject* read_object_of(CArchive& ar, const CRuntimeClass* required);
// The object when it is of the class or derived from it, else nullptr.
CObject* dynamic_down_cast(const CRuntimeClass* pClass, CObject* pObject);
CObject* static_down_cast(const CRuntimeClass* pClass, CObject* pObject);
}  // namespace kestrova

#define DYNAMIC_DOWNCAST(class_name, object) \
    (static_cast<class_name*>(kestrova::dynamic_down_cast(RUNTIME_CLASS(class_name), (object))))
#define STATIC_DOWNCAST(class_name, object) \
    (static_cast<class_name*>(kestrova::static_down_cast(RUNTIME_CLASS(class_name), (object))))
