/*
 * Registers the test classes and gives the serial ones their Serialize. Loading takes the fields
 * in the order of storing, because the stream does not mark them.
 */
#include "tests/platform/fs/archive_test_classes.h"

IMPLEMENT_SERIAL(CArcPoint, CObject, 1)
IMPLEMENT_SERIAL(CArcNamed, CObject, 5)
IMPLEMENT_SERIAL(CArcHolder, CArcNamed, 1)
IMPLEMENT_SERIAL(CArcVersioned, CObject, VERSIONABLE_SCHEMA | 3)
IMPLEMENT_DYNCREATE(CArcDynamicOnly, CObject)

void CArcPoint::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << x << y;
    } else {
        ar >> x >> y;
    }
}

void CArcNamed::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << name;
    } else {
        ar >> name;
    }
}

void CArcHolder::Serialize(CArchive& ar) {
    // The base part comes first in both directions, so the name precedes the child's tag.
    CArcNamed::Serialize(ar);
    if (ar.IsStoring()) {
        ar << child;
    } else {
        ar >> child;
    }
}

void CArcVersioned::Serialize(CArchive& ar) {
    if (ar.IsStoring()) {
        ar << first << second;
        return;
    }
    loadedSchema = ar.GetObjectSchema();
    ar >> first;
    // A schema 2 body ends here; reading on would swallow the next tag.
    if (loadedSchema >= 3) ar >> second;
}
