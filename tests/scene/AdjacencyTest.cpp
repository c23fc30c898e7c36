#include "scene/Adjacency.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::vector<uint32_t> build(const std::vector<int>& points)
{
    return buildAdjacencyIndices(static_cast<int>(points.size() / 3), points.data());
}

}  // namespace

TEST(Adjacency, TwoTrianglesSharingAnEdge)
{
    // (a, b, c) and (c, b, d): the shared edge sees the far vertex; open edges fall back to the
    // triangle's own corners, the middle one repeating the first edge's value.
    EXPECT_EQ(build({0, 1, 2, 2, 1, 3}), (std::vector<uint32_t>{0, 0, 1, 5, 2, 1, 3, 0, 4, 0, 5, 4}));
}

TEST(Adjacency, ClosedTetrahedronSeesEveryFarVertex)
{
    // Faces wound consistently: every edge has a neighbour, whose far corner holds the one
    // control point the triangle lacks.
    const std::vector<int> points = {0, 1, 2, 0, 3, 1, 1, 3, 2, 2, 3, 0};
    const std::vector<uint32_t> indices = build(points);
    ASSERT_EQ(indices.size(), 24u);
    for (int t = 0; t < 4; ++t) {
        const int missing = 6 - points[3 * t] - points[3 * t + 1] - points[3 * t + 2];
        for (int k = 0; k < 3; ++k) {
            EXPECT_EQ(indices[6 * t + 2 * k], static_cast<uint32_t>(3 * t + k));
            const uint32_t far = indices[6 * t + 2 * k + 1];
            EXPECT_NE(far / 3, static_cast<uint32_t>(t));
            EXPECT_EQ(points[far], missing) << "triangle " << t << " edge " << k;
        }
    }
}

TEST(Adjacency, EdgeEnteredTwiceKeepsOnlyTheLaterNeighbour)
{
    // t0 and t2 both run 0->1; t2 replaces t0 and pairs with t1's 1->0.
    const std::vector<uint32_t> indices = build({0, 1, 2, 1, 0, 3, 0, 1, 4});
    EXPECT_EQ(indices[1], 0u);   // t0 lost its neighbour
    EXPECT_EQ(indices[7], 8u);   // t1 sees t2's far corner (point 4)
    EXPECT_EQ(indices[13], 5u);  // t2 sees t1's far corner (point 3)
}

TEST(Adjacency, ControlPointsBeyond16BitsDoNotCollide)
{
    // The second pair's indices differ from the first's by 65536 in both endpoints: with 16-bit
    // halves their edge keys would be the same and replace the first pair's.
    const std::vector<uint32_t> indices = build({0, 1, 2, 2, 1, 3, 65536, 65537, 65538, 65538, 65537, 65539});
    const std::vector<uint32_t> pair = {0, 0, 1, 5, 2, 1, 3, 0, 4, 0, 5, 4};
    for (size_t i = 0; i < 12; ++i) {
        EXPECT_EQ(indices[i], pair[i]) << i;
        EXPECT_EQ(indices[12 + i], pair[i] + 6) << i;
    }
}

TEST(Adjacency, NoTrianglesGiveNoIndices)
{
    EXPECT_TRUE(buildAdjacencyIndices(0, nullptr).empty());
}
