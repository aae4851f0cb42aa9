/*
 * Stores collections with SerializeCollection, compares the exact bytes, then loads the same bytes
 * into other collections. One call serves both directions, as the archive's mode decides whether
 * it reads or writes. The last test instead feeds in hand-written bytes whose count promises more
 * than follows.
 */
#include "platform/fs/archive_collections.h"

#include <gtest/gtest.h>

#include <memory>

#include "tests/platform/fs/archive_bytes.h"
#include "tests/platform/fs/archive_test_classes.h"

namespace {

using namespace kestrova::test;

TEST(ArchiveCollections, ArraysAreACountThenTheElements) {
    CStringArray strings;
    strings.Add("ab");
    strings.Add("");
    CWordArray words;
    words.Add(0x1234);
    words.Add(0xFFFF);
    CDWordArray dwords;
    dwords.Add(0x01020304);
    CByteArray bytes;
    bytes.Add(0xAB);
    Bytes out = stored([&](CArchive& ar) {
        SerializeCollection(ar, strings);
        SerializeCollection(ar, words);
        SerializeCollection(ar, dwords);
        SerializeCollection(ar, bytes);
    });
    // Counts take two bytes, low byte first. Each string has a one-byte length, so "ab" is 2, 'a',
    // 'b' and the empty string is a lone 0.
    EXPECT_EQ(out, (Bytes{2, 0, 2, 'a', 'b', 0,          // strings
                          2, 0, 0x34, 0x12, 0xFF, 0xFF,  // words
                          1, 0, 4, 3, 2, 1,              // dwords
                          1, 0, 0xAB}));                 // bytes

    // Nothing in these bytes names a type, so the collections must be loaded in the order they
    // were stored.
    load(out, [](CArchive& ar) {
        CStringArray s;
        s.Add("stale");  // loading replaces what was there
        CWordArray w;
        CDWordArray d;
        CByteArray b;
        SerializeCollection(ar, s);
        SerializeCollection(ar, w);
        SerializeCollection(ar, d);
        SerializeCollection(ar, b);
        ASSERT_EQ(s.GetSize(), 2);
        EXPECT_EQ(s[0], "ab");
        EXPECT_EQ(s[1], "");
        ASSERT_EQ(w.GetSize(), 2);
        EXPECT_EQ(w[1], 0xFFFF);
        ASSERT_EQ(d.GetSize(), 1);
        EXPECT_EQ(d[0], 0x01020304u);
        ASSERT_EQ(b.GetSize(), 1);
        EXPECT_EQ(b[0], 0xAB);
    });
}

TEST(ArchiveCollections, ObjectCollectionsUseObjectTags) {
    CArcPoint p(1, 2);
    CObArray array;
    array.Add(&p);
    array.Add(nullptr);
    array.Add(&p);
    CObList list;
    list.AddTail(&p);
    Bytes out = stored([&](CArchive& ar) {
        SerializeCollection(ar, array);
        SerializeCollection(ar, list);
    });
    // After the count of 3, 0xFFFF announces a class not met before, followed by schema 1, name
    // length 9 and the name, then the point's two values in four bytes each. The class takes
    // number 1 and the object number 2, so later uses of p are just 2, 0. The numbering runs on
    // across both collections.
    EXPECT_EQ(out, concat({{3, 0, 0xFF, 0xFF, 0x01, 0x00, 0x09, 0x00}, text("CArcPoint"), {1, 0, 0, 0, 2, 0, 0, 0},
                           {0, 0, 2, 0},      // null, then p again (object 2)
                           {1, 0, 2, 0}}));   // the list: one element, p again
    load(out, [](CArchive& ar) {
        CObArray a;
        CObList l;
        SerializeCollection(ar, a);
        SerializeCollection(ar, l);
        // The array and the list hold plain pointers to one shared object, so a single owner frees
        // it once, even if an assertion returns early.
        std::unique_ptr<CObject> own(a[0]);
        ASSERT_EQ(a.GetSize(), 3);
        EXPECT_EQ(a[1], nullptr);
        EXPECT_EQ(a[2], a[0]);
        ASSERT_EQ(l.GetCount(), 1);
        EXPECT_EQ(l.GetHead(), a[0]);
    });
}

TEST(ArchiveCollections, StringListAndMapInTheMapsOwnOrder) {
    CStringList list;
    list.AddTail("x");
    list.AddTail("yz");
    // Hash h = h*33 + c, 17 buckets: "q" 11, "a" and "r" 12 (newest first), "b" 13.
    CMapStringToString map;
    // 'a' is 97 and 'r' is 114, both 12 modulo 17, so they share a bucket. The stored order q, r,
    // a, b therefore differs from the order of insertion.
    map.SetAt("a", "1");
    map.SetAt("b", "2");
    map.SetAt("q", "3");
    map.SetAt("r", "4");
    Bytes out = stored([&](CArchive& ar) {
        SerializeCollection(ar, list);
        SerializeCollection(ar, map);
    });
    EXPECT_EQ(out, (Bytes{2, 0, 1, 'x', 2, 'y', 'z',
                          4, 0, 1, 'q', 1, '3', 1, 'r', 1, '4', 1, 'a', 1, '1', 1, 'b', 1, '2'}));
    load(out, [](CArchive& ar) {
        CStringList l;
        CMapStringToString m;
        SerializeCollection(ar, l);
        SerializeCollection(ar, m);
        EXPECT_EQ(l.GetCount(), 2);
        EXPECT_EQ(l.GetTail(), "yz");
        CString value;
        // "r" shares its bucket with "a", so finding "4" depends on comparing keys and not just
        // buckets.
        EXPECT_TRUE(m.Lookup("r", value));
        EXPECT_EQ(value, "4");
        EXPECT_EQ(m.GetCount(), 4);
    });
}

// A 16-bit count of 0xFFFF means that the real count follows in 32 bits. Loading has to report the
// end of the data, not fail on making room for the promised number.
TEST(ArchiveCollections, ACountTheDataDoesNotHoldEndsAtTheEnd) {
    // 0xFFFFFFFF strings promised, two present.
    EXPECT_EQ(archive_failure({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 1, 'a', 1, 'b'},
                              [](CArchive& ar) { CStringArray s; SerializeCollection(ar, s); }),
              CArchiveException::endOfFile);
    // The count here is 0x7FFFFFFF, and the two bytes left are only half of one element.
    EXPECT_EQ(archive_failure({0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2},
                              [](CArchive& ar) { CDWordArray d; SerializeCollection(ar, d); }),
              CArchiveException::endOfFile);
}

}  // namespace
