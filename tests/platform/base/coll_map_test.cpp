#include "platform/base/coll_map.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<std::string> walk(const CMapStringToString& map) {
    std::vector<std::string> out;
    CString key, value;
    for (POSITION pos = map.GetStartPosition(); pos != nullptr;) {
        map.GetNextAssoc(pos, key, value);
        out.push_back(key.str() + "=" + value.str());
    }
    return out;
}

}  // namespace

TEST(CMapStringToString, WalksBucketsAscendingAndNewestFirstWithinABucket) {
    // h = h*33 + c from 0; bucket = h % 17:
    //   "a"  = 97            -> 12      "r" = 114 -> 12 (same bucket as "a")
    //   "b"  = 98            -> 13      "q" = 113 -> 11
    //   "ab" = 97*33+98=3299 -> 1       "A" = 65  -> 14
    //   "a\xE9": 0xE9 is the signed char -23, 97*33-23 = 3178 -> 16
    //   (were the byte taken as 233: 3434 -> 0, first instead of last).
    CMapStringToString map;
    for (const char* key : {"a", "b", "r", "q", "ab", "A", "a\xE9"}) map.SetAt(key, CString(key) + "!");
    EXPECT_EQ(map.GetCount(), 7);
    EXPECT_EQ(walk(map), (std::vector<std::string>{"ab=ab!", "q=q!", "r=r!", "a=a!", "b=b!", "A=A!", "a\xE9=a\xE9!"}));

    // Setting an existing key keeps its place; removing one leaves the rest in order.
    map["a"] = "new";
    EXPECT_TRUE(map.RemoveKey("q"));
    EXPECT_FALSE(map.RemoveKey("q"));
    EXPECT_EQ(walk(map), (std::vector<std::string>{"ab=ab!", "r=r!", "a=new", "b=b!", "A=A!", "a\xE9=a\xE9!"}));
}

TEST(CMapStringToString, TableSizeChangesTheBuckets) {
    // With 7 buckets: "a" 97 -> 6, "b" 98 -> 0, "ab" 3299 -> 2.
    CMapStringToString map;
    EXPECT_EQ(map.GetHashTableSize(), 17u);
    map.InitHashTable(7);
    for (const char* key : {"a", "b", "ab"}) map[key] = key;
    EXPECT_EQ(map.GetHashTableSize(), 7u);
    EXPECT_EQ(walk(map), (std::vector<std::string>{"b=b", "ab=ab", "a=a"}));
    // Re-sizing a filled table keeps every association.
    map.InitHashTable(17);
    EXPECT_EQ(walk(map), (std::vector<std::string>{"ab=ab", "a=a", "b=b"}));
}

TEST(CMapStringToString, LookupIsExactAndRemoveAllEmpties) {
    CMapStringToString map;
    CString value = "untouched";
    EXPECT_FALSE(map.Lookup("x", value));
    EXPECT_EQ(map.GetStartPosition(), nullptr);
    map["Key"] = "v";
    EXPECT_TRUE(map.Lookup("Key", value));
    EXPECT_EQ(value, "v");
    EXPECT_FALSE(map.Lookup("key", value));  // keys are case-sensitive
    map.RemoveAll();
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_EQ(map.GetStartPosition(), nullptr);
    map["again"] = "1";
    EXPECT_EQ(map.GetCount(), 1);
}

TEST(CMapStringToString, RemovingTheKeyJustWalkedKeepsTheWalkGoing) {
    CMapStringToString map;
    for (const char* key : {"a", "b", "r", "q"}) map[key] = key;
    int seen = 0;
    CString key, value;
    for (POSITION pos = map.GetStartPosition(); pos != nullptr; ++seen) {
        map.GetNextAssoc(pos, key, value);
        map.RemoveKey(key);
    }
    EXPECT_EQ(seen, 4);
    EXPECT_TRUE(map.IsEmpty());
}

TEST(CMapWordToPtr, HashesTheKeyShiftedByFour) {
    // 0x20>>4 = 2, 0x10>>4 = 1, 0x05>>4 = 0, 0x110>>4 = 17 -> 0 (after 0x05: first).
    CMapWordToPtr map;
    int marks[4];
    map[0x20] = &marks[0];
    map[0x05] = &marks[1];
    map[0x10] = &marks[2];
    map[0x110] = &marks[3];
    std::vector<WORD> order;
    WORD key;
    void* value;
    for (POSITION pos = map.GetStartPosition(); pos != nullptr;) {
        map.GetNextAssoc(pos, key, value);
        order.push_back(key);
    }
    EXPECT_EQ(order, (std::vector<WORD>{0x110, 0x05, 0x10, 0x20}));
    EXPECT_TRUE(map.Lookup(0x10, value));
    EXPECT_EQ(value, &marks[2]);
}

TEST(CMap, TemplateWithStringKeysUsesTheStringHash) {
    CMap<CString, const CString&, int, int> map;
    map[CString("r")] = 1;
    map[CString("a")] = 2;  // same bucket as "r", newer
    map[CString("q")] = 3;  // bucket 11, before both
    std::vector<int> order;
    CString key;
    int value;
    for (POSITION pos = map.GetStartPosition(); pos != nullptr;) {
        map.GetNextAssoc(pos, key, value);
        order.push_back(value);
    }
    EXPECT_EQ(order, (std::vector<int>{3, 2, 1}));
    EXPECT_EQ(HashKey<LPCSTR>("ab"), 3299u);
}
