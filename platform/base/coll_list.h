#pragma once
// The framework's doubly linked lists: CList<TYPE, ARG_TYPE> and its named
// forms. A POSITION is a node of the list; it stays valid until that node
// is removed.
//
// Where the framework only asserts (the head of an empty list, a null
// position), these throw std::out_of_range instead of reading freed memory.
#include <stdexcept>

#include "platform/base/cstring.h"
#include "platform/base/win_types.h"

class CObject;

template <class TYPE, class ARG_TYPE = const TYPE&>
class CList {
public:
    explicit CList(INT_PTR block_size = 10) { (void)block_size; }
    CList(const CList&) = delete;
    CList& operator=(const CList&) = delete;
    virtual ~CList() { RemoveAll(); }

    INT_PTR GetCount() const { return count_; }
    INT_PTR GetSize() const { return count_; }
    BOOL IsEmpty() const { return count_ == 0; }

    TYPE& GetHead() { return nonempty(head_)->data; }
    const TYPE& GetHead() const { return nonempty(head_)->data; }
    TYPE& GetTail() { return nonempty(tail_)->data; }
    const TYPE& GetTail() const { return nonempty(tail_)->data; }

    TYPE RemoveHead() {
        Node* n = nonempty(head_);
        TYPE value = std::move(n->data);
        unlink(n);
        return value;
    }
    TYPE RemoveTail() {
        Node* n = nonempty(tail_);
        TYPE value = std::move(n->data);
        unlink(n);
        return value;
    }

    POSITION AddHead(ARG_TYPE element) { return link(new Node{element}, nullptr, head_); }
    POSITION AddTail(ARG_TYPE element) { return link(new Node{element}, tail_, nullptr); }
    void AddHead(const CList* other) {
        if (other == nullptr) return;
        // Walk backwards, each to the head: the other list's order is kept
        // (and adding a list to itself copies it once).
        Node* stop = other->head_;
        for (Node* n = other->tail_; n != nullptr; n = n == stop ? nullptr : n->prev) AddHead(n->data);
    }
    void AddTail(const CList* other) {
        if (other == nullptr) return;
        Node* stop = other->tail_;
        for (Node* n = other->head_; n != nullptr; n = n == stop ? nullptr : n->next) AddTail(n->data);
    }

    void RemoveAll() {
        for (Node* n = head_; n != nullptr;) {
            Node* next = n->next;
            delete n;
            n = next;
        }
        head_ = tail_ = nullptr;
        count_ = 0;
    }

    POSITION GetHeadPosition() const { return to_pos(head_); }
    POSITION GetTailPosition() const { return to_pos(tail_); }

    // The element at pos; pos moves to the next (previous) one, null after the last.
    TYPE& GetNext(POSITION& pos) { return step(pos, &Node::next)->data; }
    const TYPE& GetNext(POSITION& pos) const { return step(pos, &Node::next)->data; }
    TYPE& GetPrev(POSITION& pos) { return step(pos, &Node::prev)->data; }
    const TYPE& GetPrev(POSITION& pos) const { return step(pos, &Node::prev)->data; }

    TYPE& GetAt(POSITION pos) { return at(pos)->data; }
    const TYPE& GetAt(POSITION pos) const { return at(pos)->data; }
    void SetAt(POSITION pos, ARG_TYPE element) { at(pos)->data = element; }
    void RemoveAt(POSITION pos) { unlink(at(pos)); }

    // A null position inserts at the head (before) or the tail (after).
    POSITION InsertBefore(POSITION pos, ARG_TYPE element) {
        if (pos == nullptr) return AddHead(element);
        Node* n = at(pos);
        return link(new Node{element}, n->prev, n);
    }
    POSITION InsertAfter(POSITION pos, ARG_TYPE element) {
        if (pos == nullptr) return AddTail(element);
        Node* n = at(pos);
        return link(new Node{element}, n, n->next);
    }

    // The first element equal to value after start_after (from the head when null).
    POSITION Find(ARG_TYPE value, POSITION start_after = nullptr) const {
        Node* n = start_after == nullptr ? head_ : at(start_after)->next;
        for (; n != nullptr; n = n->next)
            if (n->data == value) return to_pos(n);
        return nullptr;
    }
    // The position of the index-th element, null when out of range.
    POSITION FindIndex(INT_PTR index) const {
        if (index < 0 || index >= count_) return nullptr;
        Node* n = head_;
        while (index-- > 0) n = n->next;
        return to_pos(n);
    }

private:
    struct Node {
        TYPE data;
        Node* prev = nullptr;
        Node* next = nullptr;
    };

    static POSITION to_pos(Node* n) { return reinterpret_cast<POSITION>(n); }
    static Node* at(POSITION pos) {
        if (pos == nullptr) throw std::out_of_range("CList: null POSITION");
        return reinterpret_cast<Node*>(pos);
    }
    static Node* step(POSITION& pos, Node* Node::*link) {
        Node* n = at(pos);
        pos = to_pos(n->*link);
        return n;
    }
    static Node* nonempty(Node* n) {
        if (n == nullptr) throw std::out_of_range("CList is empty");
        return n;
    }
    POSITION link(Node* n, Node* prev, Node* next) {
        n->prev = prev;
        n->next = next;
        (prev != nullptr ? prev->next : head_) = n;
        (next != nullptr ? next->prev : tail_) = n;
        ++count_;
        return to_pos(n);
    }
    void unlink(Node* n) {
        (n->prev != nullptr ? n->prev->next : head_) = n->next;
        (n->next != nullptr ? n->next->prev : tail_) = n->prev;
        delete n;
        --count_;
    }

    Node* head_ = nullptr;
    Node* tail_ = nullptr;
    INT_PTR count_ = 0;
};

class CPtrList : public CList<void*, void*> {
public:
    using CList::CList;
};
class CObList : public CList<CObject*, CObject*> {
public:
    using CList::CList;
};
class CStringList : public CList<CString, const CString&> {
public:
    using CList::CList;
};
