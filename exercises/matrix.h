#pragma once
// The crossword's two-dimensional matrices of plain elements: element (i, j)
// at i * second + j. Resizing keeps the storage while it is big enough and
// never keeps the contents.
#include <algorithm>
#include <memory>

#include "tracking/archive_fields.h"

template <class T>
class Matrice {
public:
    Matrice() : Matrice(1, 1) {}
    Matrice(int first, int second) { Allocate(first, second); }
    virtual ~Matrice() = default;

    Matrice(const Matrice& other) : Matrice(other.m_nFirst, other.m_nSecond) {
        std::copy(other.m_pData.get(), other.m_pData.get() + other.Size(), m_pData.get());
    }
    Matrice& operator=(const Matrice& other) {
        if (this != &other) {
            Resize(other.m_nFirst, other.m_nSecond);
            std::copy(other.m_pData.get(), other.m_pData.get() + other.Size(), m_pData.get());
        }
        return *this;
    }

    // Sets the dimensions; new storage only past the capacity. Negative
    // dimensions count as 0.
    void Resize(int first, int second) {
        first = std::max(first, 0);
        second = std::max(second, 0);
        if (first * second > m_nCapacity) {
            Allocate(first, second);
            return;
        }
        m_nFirst = first;
        m_nSecond = second;
    }

    T& operator()(int i, int j) { return m_pData[static_cast<size_t>(i * m_nSecond + j)]; }
    const T& operator()(int i, int j) const { return m_pData[static_cast<size_t>(i * m_nSecond + j)]; }
    T* Data() { return m_pData.get(); }
    const T* Data() const { return m_pData.get(); }
    int GetFirst() const { return m_nFirst; }
    int GetSecond() const { return m_nSecond; }
    int GetCapacity() const { return m_nCapacity; }
    int Size() const { return m_nFirst * m_nSecond; }
    void Fill(const T& value) { std::fill(m_pData.get(), m_pData.get() + Size(), value); }

private:
    void Allocate(int first, int second) {
        m_nFirst = std::max(first, 0);
        m_nSecond = std::max(second, 0);
        m_nCapacity = std::max(m_nFirst * m_nSecond, 1);
        m_pData = std::make_unique<T[]>(static_cast<size_t>(m_nCapacity));
    }

    std::unique_ptr<T[]> m_pData;
    int m_nFirst = 0;
    int m_nSecond = 0;
    int m_nCapacity = 0;
};

// A grid of letters as the tracking events store it: the two dimensions and
// the bytes in the matrix's order.
inline GridBytes GridBytesOf(const Matrice<char>& grid) {
    GridBytes bytes;
    bytes.first = static_cast<DWORD>(grid.GetFirst());
    bytes.second = static_cast<DWORD>(grid.GetSecond());
    bytes.cells.assign(reinterpret_cast<const BYTE*>(grid.Data()),
                       reinterpret_cast<const BYTE*>(grid.Data()) + grid.Size());
    return bytes;
}
