/*
 * Checks the class records reached through RUNTIME_CLASS, and the kind tests, downcasts and object
 * creation built on them. The tests go from the fields of a record, along the base pointers, to
 * finding records by name and making objects from them. Records are compared by address, so a
 * class must have one record however it is reached: by macro, from an object or by name.
 */
#include "platform/base/object.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "tests/platform/fs/archive_test_classes.h"

namespace {

TEST(RuntimeClass, DescribesTheClass) {
    const CRuntimeClass* c = RUNTIME_CLASS(CArcHolder);
    EXPECT_STREQ(c->m_lpszClassName, "CArcHolder");
    EXPECT_EQ(c->m_nObjectSize, static_cast<int>(sizeof(CArcHolder)));
    EXPECT_EQ(c->m_wSchema, 1u);
    EXPECT_EQ(c->m_pBaseClass, RUNTIME_CLASS(CArcNamed));
    EXPECT_EQ(RUNTIME_CLASS(CArcNamed)->m_pBaseClass, RUNTIME_CLASS(CObject));
    EXPECT_EQ(RUNTIME_CLASS(CObject)->m_pBaseClass, nullptr);
    // Classes that are not serial carry schema 0xFFFF.
    EXPECT_EQ(RUNTIME_CLASS(CArcDynamicOnly)->m_wSchema, 0xFFFFu);
    // The stored schema is the version number with a flag bit added, so it equals neither 3 nor
    // the flag alone.
    EXPECT_EQ(RUNTIME_CLASS(CArcVersioned)->m_wSchema, VERSIONABLE_SCHEMA | 3);
}

TEST(RuntimeClass, KindTestsFollowTheBaseChain) {
    CArcHolder holder;
    CObject* o = &holder;
    EXPECT_EQ(o->GetRuntimeClass(), RUNTIME_CLASS(CArcHolder));
    EXPECT_TRUE(o->IsKindOf(RUNTIME_CLASS(CArcHolder)));
    EXPECT_TRUE(o->IsKindOf(RUNTIME_CLASS(CArcNamed)));
    EXPECT_TRUE(o->IsKindOf(RUNTIME_CLASS(CObject)));
    EXPECT_FALSE(o->IsKindOf(RUNTIME_CLASS(CArcPoint)));
    EXPECT_TRUE(RUNTIME_CLASS(CArcHolder)->IsDerivedFrom(RUNTIME_CLASS(CArcNamed)));
    EXPECT_FALSE(RUNTIME_CLASS(CArcNamed)->IsDerivedFrom(RUNTIME_CLASS(CArcHolder)));

    EXPECT_EQ(DYNAMIC_DOWNCAST(CArcNamed, o), &holder);
    // The checked downcast gives null for an unrelated class, and also for a null object on the
    // next line, so one null test covers both.
    EXPECT_EQ(DYNAMIC_DOWNCAST(CArcPoint, o), nullptr);
    EXPECT_EQ(DYNAMIC_DOWNCAST(CArcPoint, static_cast<CObject*>(nullptr)), nullptr);
    EXPECT_EQ(STATIC_DOWNCAST(CArcHolder, o), &holder);
    EXPECT_TRUE(holder.IsSerializable());
    CArcDynamicOnly dynamic;
    // This agrees with the 0xFFFF schema checked above: a class can have a record and still not be
    // serializable.
    EXPECT_FALSE(dynamic.IsSerializable());
}

TEST(RuntimeClass, CreatesByClassAndByName) {
    // The caller owns what CreateObject returns, hence the unique_ptr.
    std::unique_ptr<CObject> a(RUNTIME_CLASS(CArcPoint)->CreateObject());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetRuntimeClass(), RUNTIME_CLASS(CArcPoint));

    std::unique_ptr<CObject> b(CRuntimeClass::CreateObject("CArcDynamicOnly"));
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(b->IsKindOf(RUNTIME_CLASS(CArcDynamicOnly)));

    EXPECT_EQ(CRuntimeClass::FromName("CArcPoint"), RUNTIME_CLASS(CArcPoint));
    EXPECT_EQ(CRuntimeClass::FromName("carcpoint"), nullptr);  // names are exact
    EXPECT_EQ(CRuntimeClass::FromName("CNoSuchClass"), nullptr);
    EXPECT_EQ(CRuntimeClass::FromName(nullptr), nullptr);
    EXPECT_EQ(CRuntimeClass::CreateObject("CNoSuchClass"), nullptr);
    // A class without a creator (IMPLEMENT_DYNAMIC) is known but cannot be made.
    EXPECT_NE(CRuntimeClass::FromName("CObject"), nullptr);
    EXPECT_EQ(RUNTIME_CLASS(CObject)->CreateObject(), nullptr);
}

// The lookup uses only a string. Naming the class here with RUNTIME_CLASS would add the very
// reference whose absence is being tested.
TEST(RuntimeClass, AClassNamedNowhereIsKnownByNameFromStartUp) {
    // Defined in its own file that nothing refers to.
    const CRuntimeClass* c = CRuntimeClass::FromName("CArcByNameOnly");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->m_wSchema, 4u);
    std::unique_ptr<CObject> o(c->CreateObject());
    ASSERT_NE(o, nullptr);
    EXPECT_STREQ(o->GetRuntimeClass()->m_lpszClassName, "CArcByNameOnly");
}

}  // namespace
