/*
 * Checks the array classes through their visible contents: zero-filled growth, insertion and
 * removal, self-append and range errors. A helper widens arrays of different element types into
 * one vector type for comparison.
 */
#include "platform/base/coll_array.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

template <class A>
std::vector<DWORD> items(const A& a) {
    return std::vector<DWORD>(a.GetData(), a.GetData() + a.GetSize());
}

}  // namespace

TEST(CArray, GrowingPastTheEndZeroFillsTheGap) {
    CDWordArray a;
    EXPECT_EQ(a.GetUpperBound(), -1);
    a.SetAtGrow(3, 7);
    EXPECT_EQ(items(a), (std::vector<DWORD>{0, 0, 0, 7}));
    a.InsertAt(6, 9, 2);  // past the end: grows to 6, then inserts two
    EXPECT_EQ(items(a), (std::vector<DWORD>{0, 0, 0, 7, 0, 0, 9, 9}));
    a.SetSize(2, 16);
    EXPECT_EQ(items(a), (std::vector<DWORD>{0, 0}));
    EXPECT_EQ(a.GetGrowBy(), 16);
    a.SetSize(3);
    EXPECT_EQ(a[2], 0u);
    EXPECT_EQ(a.GetCount(), 3);
}

TEST(CArray, InsertRemoveAppendCopy) {
    CWordArray a, b;
    for (WORD w : {1, 2, 3}) a.Add(w);
    a.InsertAt(1, 10);
    EXPECT_EQ(items(a), (std::vector<DWORD>{1, 10, 2, 3}));
    a.RemoveAt(0, 2);
    EXPECT_EQ(items(a), (std::vector<DWORD>{2, 3}));
    b.Add(5);
    EXPECT_EQ(a.Append(b), 2);
    // The return value is the index of the first appended element, here the old size 3.
    EXPECT_EQ(a.Append(a), 3);  // appending to itself doubles it
    EXPECT_EQ(items(a), (std::vector<DWORD>{2, 3, 5, 2, 3, 5}));
    a.InsertAt(1, &b);
    EXPECT_EQ(items(a), (std::vector<DWORD>{2, 5, 3, 5, 2, 3, 5}));
    b.Copy(a);
    EXPECT_EQ(items(b), items(a));
    b.RemoveAll();
    EXPECT_TRUE(b.IsEmpty());
}

TEST(CArray, AddingAnElementOfTheSameArraySurvivesReallocation) {
    CStringArray a;
    a.Add("first");
    // The argument may refer into the array's own storage, so its value must outlive a
    // reallocation.
    for (int i = 0; i < 100; ++i) a.Add(a[0]);
    a.SetAtGrow(200, a[0]);
    // The size is 101 after the loop, 201 after SetAtGrow and 202 here, so the element set at 200
    // moves to 201 and index 150 falls in the empty gap.
    a.InsertAt(0, a[100]);
    EXPECT_EQ(a[201], "first");
    EXPECT_EQ(a[0], "first");
    EXPECT_EQ(a[150], "");
}

TEST(CArray, IndexOutsideTheArrayThrows) {
    CByteArray a;
    a.SetSize(2);
    EXPECT_THROW(a[2], std::out_of_range);
    EXPECT_THROW(a.GetAt(-1), std::out_of_range);
    EXPECT_THROW(a.SetAt(5, 1), std::out_of_range);
    // Index 1 exists, but a count of 2 would reach past the last element.
    EXPECT_THROW(a.RemoveAt(1, 2), std::out_of_range);
    EXPECT_THROW(a.SetSize(-1), std::out_of_range);
    EXPECT_EQ(a.GetSize(), 2);
}
