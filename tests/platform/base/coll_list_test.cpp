/*
 * Checks the linked list classes by editing lists and reading them back. Two helpers join the
 * elements head to tail and tail to head, so a broken link in either direction shows up as a wrong
 * string. Other tests cover searching, refused positions and adding a list to itself.
 */
#include "platform/base/coll_list.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

std::string forwards(const CStringList& list) {
    std::string out;
    // GetNext returns the element at pos and moves pos on, to null after the tail.
    for (POSITION pos = list.GetHeadPosition(); pos != nullptr;) out += list.GetNext(pos).str() + ",";
    return out;
}

std::string backwards(const CStringList& list) {
    std::string out;
    for (POSITION pos = list.GetTailPosition(); pos != nullptr;) out += list.GetPrev(pos).str() + ",";
    return out;
}

}  // namespace

TEST(CList, InsertionsKeepBothDirectionsLinked) {
    CStringList list;
    POSITION b = list.AddTail("b");
    list.AddHead("a");
    // The position from AddTail still names its node after the AddHead, since it does not count
    // from the head.
    list.InsertAfter(b, "d");
    list.InsertBefore(list.Find("d"), "c");
    list.InsertBefore(nullptr, "0");  // null: at the head
    list.InsertAfter(nullptr, "z");   // null: at the tail
    EXPECT_EQ(forwards(list), "0,a,b,c,d,z,");
    EXPECT_EQ(backwards(list), "z,d,c,b,a,0,");
    EXPECT_EQ(list.GetCount(), 6);

    list.RemoveAt(list.GetHeadPosition());
    list.RemoveAt(list.GetTailPosition());
    list.RemoveAt(list.Find("c"));
    EXPECT_EQ(forwards(list), "a,b,d,");
    EXPECT_EQ(backwards(list), "d,b,a,");
    EXPECT_EQ(list.RemoveHead(), "a");
    EXPECT_EQ(list.RemoveTail(), "d");
    EXPECT_EQ(list.GetHead(), "b");
    EXPECT_EQ(list.GetTail(), "b");
    // Taking out the last element has to clear head and tail together.
    EXPECT_EQ(list.RemoveTail(), "b");
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(list.GetHeadPosition(), nullptr);
    EXPECT_EQ(list.GetTailPosition(), nullptr);
}

TEST(CList, FindAndFindIndex) {
    CPtrList list;
    // Only the addresses are used, so the values stay unset.
    int x, y;
    list.AddTail(&x);
    POSITION second = list.AddTail(&y);
    list.AddTail(&x);
    EXPECT_EQ(list.Find(&x), list.GetHeadPosition());
    EXPECT_EQ(list.Find(&x, list.GetHeadPosition()), list.GetTailPosition());  // search starts after
    EXPECT_EQ(list.Find(&x, list.GetTailPosition()), nullptr);
    EXPECT_EQ(list.Find(nullptr), nullptr);
    EXPECT_EQ(list.FindIndex(1), second);
    EXPECT_EQ(list.FindIndex(3), nullptr);
    EXPECT_EQ(list.FindIndex(-1), nullptr);
    list.SetAt(second, &x);
    EXPECT_EQ(list.GetAt(second), &x);
}

TEST(CList, EmptyListAndNullPositionAreRefused) {
    CObList list;
    EXPECT_THROW(list.GetHead(), std::out_of_range);
    EXPECT_THROW(list.RemoveTail(), std::out_of_range);
    // GetNext updates its argument, so it needs a variable rather than a null literal.
    POSITION pos = nullptr;
    EXPECT_THROW(list.GetNext(pos), std::out_of_range);
    EXPECT_THROW(list.RemoveAt(nullptr), std::out_of_range);
}

TEST(CList, AddingAListKeepsItsOrderAlsoToItself) {
    CStringList list, other;
    list.AddTail("m");
    other.AddTail("x");
    other.AddTail("y");
    // The block goes in front with its order kept; adding x and then y singly at the head would
    // give y,x.
    list.AddHead(&other);
    list.AddTail(&other);
    EXPECT_EQ(forwards(list), "x,y,m,x,y,");
    CStringList self;
    self.AddTail("1");
    self.AddTail("2");
    // Must stop at the tail it began with, or it would go on copying its own new elements.
    self.AddTail(&self);
    EXPECT_EQ(forwards(self), "1,2,1,2,");
    self.AddHead(&self);
    EXPECT_EQ(forwards(self), "1,2,1,2,1,2,1,2,");
}
