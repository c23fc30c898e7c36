// The sprite mask dilation: only bytes of exactly 255 count, the window reaches one texel back and
// two forward, clipped at the borders, and the pattern's cells choose the offsets.

#include "demo/PartTwo.h"

#include <gtest/gtest.h>

#include <array>
#include <utility>
#include <vector>

namespace {

using Mask = std::array<uint8_t, 4096>;

const uint8_t kAllCells[16] = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

Mask dilated(const uint8_t* pattern, const std::vector<std::pair<int, int>>& set, uint8_t value = 255)
{
    Mask in{};
    for (auto [row, column] : set)
        in[static_cast<size_t>(row * 64 + column)] = value;
    Mask out;
    out.fill(77);  // every byte must be written
    dilateMask64(pattern, out.data(), in.data());
    return out;
}

// The rows and columns set in the output, as a bounding box, with a check that the box is full.
void expectBox(const Mask& out, int rowFrom, int rowTo, int columnFrom, int columnTo)
{
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            const bool inside = y >= rowFrom && y <= rowTo && x >= columnFrom && x <= columnTo;
            ASSERT_EQ(out[static_cast<size_t>(y * 64 + x)], inside ? 255 : 0) << "row " << y << " column " << x;
        }
}

}  // namespace

TEST(DilateMaskTest, SetTexelGrowsTwoBackAndOneForwardClippedAtTheBorders)
{
    struct Case {
        int row, column;
        int rowFrom, rowTo, columnFrom, columnTo;
    };
    const Case cases[] = {
        {0, 0, 0, 1, 0, 1},
        {10, 10, 8, 11, 8, 11},
        {63, 63, 61, 63, 61, 63},
        {0, 40, 0, 1, 38, 41},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "set texel " << c.row << ", " << c.column);
        expectBox(dilated(kAllCells, {{c.row, c.column}}), c.rowFrom, c.rowTo, c.columnFrom, c.columnTo);
    }
}

TEST(DilateMaskTest, OnlyExactly255CountsAndTheOutputHoldsOnly0And255)
{
    expectBox(dilated(kAllCells, {{20, 20}}, 254), 64, -1, 64, -1);
    Mask full;
    full.fill(255);
    Mask out{};
    dilateMask64(kAllCells, out.data(), full.data());
    for (uint8_t b : out)
        ASSERT_EQ(b, 255);
}

TEST(DilateMaskTest, PatternCellsChooseTheOffsets)
{
    // Only the centre cell (row 1, column 1: offset 0, 0): a copy of the set bytes.
    uint8_t centre[16] = {};
    centre[5] = 1;
    expectBox(dilated(centre, {{30, 12}}), 30, 30, 12, 12);
    // Only the last cell (offset +2, +2): the output texel two before reads the set one. A cell
    // value other than 1 takes no part.
    uint8_t corner[16] = {};
    corner[15] = 1;
    corner[0] = 2;
    expectBox(dilated(corner, {{30, 12}}), 28, 28, 10, 10);
    uint8_t none[16] = {};
    expectBox(dilated(none, {{30, 12}}), 64, -1, 64, -1);
}
