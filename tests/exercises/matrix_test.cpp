/*
 * Checks how the grid template lays out, copies and resizes its cells. Cell (i, j) lies at i times
 * the second dimension plus j, an order that GridBytesOf keeps when it turns a grid into bytes.
 */
#include "exercises/matrix.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Matrice, CellsLieRowAfterRowOfTheSecondDimension) {
    Matrice<char> grid(3, 2);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 2; ++j) grid(i, j) = static_cast<char>('a' + i * 2 + j);
    EXPECT_EQ(std::string(grid.Data(), 6), "abcdef");
    EXPECT_EQ(grid(2, 1), 'f');

    const GridBytes bytes = GridBytesOf(grid);
    EXPECT_EQ(bytes.first, 3u);
    EXPECT_EQ(bytes.second, 2u);
    EXPECT_EQ(bytes.cells, (std::vector<BYTE>{'a', 'b', 'c', 'd', 'e', 'f'}));

    Matrice<char> copy = grid;
    grid(0, 0) = 'z';
    EXPECT_EQ(copy(0, 0), 'a');  // a copy owns its cells
}

TEST(Matrice, ResizingReallocatesOnlyPastTheCapacity) {
    Matrice<unsigned int> m;
    EXPECT_EQ(m.GetFirst(), 1);
    EXPECT_EQ(m.GetCapacity(), 1);
    m.Resize(6, 5);
    EXPECT_EQ(m.GetCapacity(), 30);
    const unsigned int* storage = m.Data();
    // The 20 cells fit in the capacity of 30, so the storage stays where it is; the 36 asked for
    // below do not.
    m.Resize(5, 4);
    EXPECT_EQ(m.Data(), storage);
    EXPECT_EQ(m.GetCapacity(), 30);
    EXPECT_EQ(m.Size(), 20);
    m.Resize(6, 6);
    EXPECT_EQ(m.GetCapacity(), 36);
    // Empty dimensions still hold one element of storage.
    Matrice<char> empty(0, 7);
    EXPECT_EQ(empty.Size(), 0);
    EXPECT_EQ(empty.GetCapacity(), 1);
    EXPECT_TRUE(GridBytesOf(empty).cells.empty());
    // A negative dimension is taken as 0.
    empty.Resize(-2, 3);
    EXPECT_EQ(empty.GetFirst(), 0);
}

}  // namespace
