#pragma once
// The framework's arrays: CArray<TYPE, ARG_TYPE> and its named forms.
//
// New elements are value-initialised (zero for numbers and pointers). An
// index outside the array throws std::out_of_range instead of touching
// memory beyond it; SetAtGrow and InsertAt grow the array as the framework
// does. The grow-by setting is kept for callers that read it back; storage
// growth itself is the vector's.
#include <stdexcept>
#include <vector>

#include "platform/base/cstring.h"
#include "platform/base/win_types.h"

class CObject;

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray {
public:
    CArray() = default;
    CArray(const CArray&) = default;
    CArray& operator=(const CArray&) = default;
    virtual ~CArray() = default;

    INT_PTR GetSize() const { return static_cast<INT_PTR>(data_.size()); }
    INT_PTR GetCount() const { return GetSize(); }
    BOOL IsEmpty() const { return data_.empty(); }
    INT_PTR GetUpperBound() const { return GetSize() - 1; }

    // A negative size is refused; grow_by -1 keeps the current setting.
    void SetSize(INT_PTR new_size, INT_PTR grow_by = -1) {
        if (new_size < 0) throw std::out_of_range("CArray size");
        if (grow_by >= 0) grow_by_ = grow_by;
        data_.resize(static_cast<size_t>(new_size));
    }
    INT_PTR GetGrowBy() const { return grow_by_; }
    void FreeExtra() { data_.shrink_to_fit(); }
    void RemoveAll() { data_.clear(); }

    const TYPE& GetAt(INT_PTR index) const { return data_.at(checked(index)); }
    TYPE& GetAt(INT_PTR index) { return data_.at(checked(index)); }
    void SetAt(INT_PTR index, ARG_TYPE element) { data_.at(checked(index)) = element; }
    TYPE& ElementAt(INT_PTR index) { return data_.at(checked(index)); }
    const TYPE& ElementAt(INT_PTR index) const { return data_.at(checked(index)); }
    TYPE& operator[](INT_PTR index) { return data_.at(checked(index)); }
    const TYPE& operator[](INT_PTR index) const { return data_.at(checked(index)); }
    const TYPE* GetData() const { return data_.data(); }
    TYPE* GetData() { return data_.data(); }

    // Sets the element, first growing the array to hold it.
    void SetAtGrow(INT_PTR index, ARG_TYPE element) {
        size_t i = checked(index);
        if (i >= data_.size()) {
            TYPE copy(element);  // the element may live in this array
            data_.resize(i + 1);
            data_[i] = std::move(copy);
        } else {
            data_[i] = element;
        }
    }
    INT_PTR Add(ARG_TYPE element) {
        data_.push_back(element);
        return GetSize() - 1;
    }
    // Returns the index of the first element appended.
    INT_PTR Append(const CArray& other) {
        INT_PTR first = GetSize();
        if (&other == this) {
            std::vector<TYPE> copy(data_);
            data_.insert(data_.end(), copy.begin(), copy.end());
        } else {
            data_.insert(data_.end(), other.data_.begin(), other.data_.end());
        }
        return first;
    }
    void Copy(const CArray& other) {
        if (&other != this) data_ = other.data_;
    }
    // Inserting past the end first grows the array to the index.
    void InsertAt(INT_PTR index, ARG_TYPE element, INT_PTR count = 1) {
        size_t i = checked(index);
        if (count <= 0) return;
        TYPE copy(element);
        if (i > data_.size()) data_.resize(i);
        data_.insert(data_.begin() + static_cast<ptrdiff_t>(i), static_cast<size_t>(count), copy);
    }
    void InsertAt(INT_PTR start, const CArray* other) {
        if (other == nullptr) return;
        size_t i = checked(start);
        std::vector<TYPE> copy(other->data_);
        if (i > data_.size()) data_.resize(i);
        data_.insert(data_.begin() + static_cast<ptrdiff_t>(i), copy.begin(), copy.end());
    }
    void RemoveAt(INT_PTR index, INT_PTR count = 1) {
        size_t i = checked(index);
        if (count < 0 || i + static_cast<size_t>(count) > data_.size()) throw std::out_of_range("CArray::RemoveAt");
        data_.erase(data_.begin() + static_cast<ptrdiff_t>(i), data_.begin() + static_cast<ptrdiff_t>(i + count));
    }

    // The elements, for range loops and for the archive's serialisation.
    typename std::vector<TYPE>::iterator begin() { return data_.begin(); }
    typename std::vector<TYPE>::iterator end() { return data_.end(); }
    typename std::vector<TYPE>::const_iterator begin() const { return data_.begin(); }
    typename std::vector<TYPE>::const_iterator end() const { return data_.end(); }

private:
    static size_t checked(INT_PTR index) {
        if (index < 0) throw std::out_of_range("CArray index");
        return static_cast<size_t>(index);
    }

    std::vector<TYPE> data_;
    INT_PTR grow_by_ = -1;
};

// Named classes (not aliases) so that other headers can declare them ahead.
class CStringArray : public CArray<CString, const CString&> {};
class CByteArray : public CArray<BYTE, BYTE> {};
class CWordArray : public CArray<WORD, WORD> {};
class CDWordArray : public CArray<DWORD, DWORD> {};
class CUIntArray : public CArray<UINT, UINT> {};
class CPtrArray : public CArray<void*, void*> {};
class CObArray : public CArray<CObject*, CObject*> {};
