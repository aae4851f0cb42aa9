/*
 * Keeps a chain of class records through which a program can test an object's kind and create
 * objects by class name. Each record enters itself when it is constructed, and one mutex guards
 * both entry and lookup. Kind tests take no lock: they follow the base pointers from the object's
 * own record and compare addresses.
 */
#include "platform/base/object.h"

#include <cassert>
#include <cstring>
#include <mutex>

namespace {

// The registry lives in function-local statics so that a class registered
// from any translation unit's initialiser finds it already made.
struct ClassRegistry {
    std::mutex lock;
    CRuntimeClass* first = nullptr;
};

ClassRegistry& registry() {
    static ClassRegistry r;
    return r;
}

}  // namespace

CRuntimeClass::CRuntimeClass(LPCSTR name, int size, UINT schema, CObject* (*create)(), CRuntimeClass* base)
    : m_lpszClassName(name), m_nObjectSize(size), m_wSchema(schema), m_pfnCreateObject(create), m_pBaseClass(base) {
    ClassRegistry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    // The newest record goes to the head, so of two records with the same name FromName finds the
    // later one.
    m_pNextClass = r.first;
    r.first = this;
}

CObject* CRuntimeClass::CreateObject() const {
    if (m_pfnCreateObject == nullptr) return nullptr;
    return m_pfnCreateObject();
}

// A class counts as derived from itself. A null argument gives FALSE, since the walk stops at null
// before comparing.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const {
    for (const CRuntimeClass* c = this; c != nullptr; c = c->m_pBaseClass) {
        if (c == pBaseClass) return TRUE;
    }
    return FALSE;
}

CRuntimeClass* CRuntimeClass::FromName(LPCSTR lpszClassName) {
    if (lpszClassName == nullptr) return nullptr;
    ClassRegistry& r = registry();
    std::lock_guard<std::mutex> guard(r.lock);
    for (CRuntimeClass* c = r.first; c != nullptr; c = c->m_pNextClass) {
        if (std::strcmp(c->m_lpszClassName, lpszClassName) == 0) return c;
    }
    return nullptr;
}

CObject* CRuntimeClass::CreateObject(LPCSTR lpszClassName) {
    // FromName has released the registry lock before the object is made, so a constructor that
    // registers a class on first use does not deadlock.
    CRuntimeClass* c = FromName(lpszClassName);
    return c != nullptr ? c->CreateObject() : nullptr;
}

CRuntimeClass* CObject::GetThisClass() {
    static CRuntimeClass s_class("CObject", static_cast<int>(sizeof(CObject)), 0xFFFFu, nullptr, nullptr);
    return &s_class;
}

CRuntimeClass* CObject::GetRuntimeClass() const { return GetThisClass(); }

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const { return GetRuntimeClass()->IsDerivedFrom(pClass); }

BOOL CObject::IsSerializable() const { return GetRuntimeClass()->m_wSchema != 0xFFFFu; }

void CObject::Serialize(CArchive&) {}

REGISTER_RUNTIME_CLASS(CObject)

namespace kestrova {

CObject* dynamic_down_cast(const CRuntimeClass* pClass, CObject* pObject) {
    return pObject != nullptr && pObject->IsKindOf(pClass) ? pObject : nullptr;
}

CObject* static_down_cast(const CRuntimeClass* pClass, CObject* pObject) {
    // The kind is tested only where assert is compiled in; under NDEBUG the pointer comes back
    // untested.
    assert(pObject == nullptr || pObject->IsKindOf(pClass));
    (void)pClass;
    return pObject;
}

}  // namespace kestrova
