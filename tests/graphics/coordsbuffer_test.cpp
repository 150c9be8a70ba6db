// Coordinate generation: rectangles as two triangles and tiled rectangles clipped at the far edges.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/coordsbuffer.h"

namespace {

// Copies the raw float range into a vector, so that a whole array is compared at once and printed
// on failure. Each vertex is an x, y pair.
std::vector<float> floats(const VertexArray& array)
{
    return {array.vertices(), array.vertices() + array.floatCount()};
}

} // namespace

// The far edges are position plus size, 10 + 5 = 15 and 20 + 3 = 23. The corners run top left, top
// right, bottom left, then bottom left, top right, bottom right.
TEST(CoordsBuffer, RectangleIsTwoTrianglesWithExclusiveFarEdges)
{
    CoordsBuffer coords;
    coords.addRect(Rect(10, 20, 5, 3), Rect(0, 0, 2, 2));
    EXPECT_EQ(floats(coords.getVertexArray()), (std::vector<float>{10, 20, 15, 20, 10, 23, 10, 23, 15, 20, 15, 23}));
    EXPECT_EQ(floats(coords.getTextureCoordArray()), (std::vector<float>{0, 0, 2, 0, 0, 2, 0, 2, 2, 0, 2, 2}));
}

// A width of 10 splits into 4, 4, 2 and a height of 5 into 4, 1.
TEST(CoordsBuffer, RepeatedRectsTileAndClipTheLastRowAndColumn)
{
    CoordsBuffer coords;
    coords.addRepeatedRects(Rect(100, 200, 10, 5), Rect(3, 7, 4, 4));
    ASSERT_EQ(coords.getVertexCount(), 6u * 6u) << "three columns by two rows";
    const std::vector<float> v = floats(coords.getVertexArray());
    const std::vector<float> t = floats(coords.getTextureCoordArray());
    // The last piece: columns 8..9 and row 4 of the destination.
    const std::size_t last = 5 * 12;
    // A piece has 12 floats. Its source shrinks with it to 2 by 1, so the texture isn't squeezed.
    EXPECT_EQ(std::vector<float>(v.begin() + last, v.end()),
              (std::vector<float>{108, 204, 110, 204, 108, 205, 108, 205, 110, 204, 110, 205}));
    EXPECT_EQ(std::vector<float>(t.begin() + last, t.end()), (std::vector<float>{3, 7, 5, 7, 3, 8, 3, 8, 5, 7, 5, 8}));
    // A full piece keeps the whole source.
    EXPECT_EQ(std::vector<float>(t.begin(), t.begin() + 12), (std::vector<float>{3, 7, 7, 7, 3, 11, 3, 11, 7, 7, 7, 11}));
}

// A default Rect is invalid.
TEST(CoordsBuffer, RepeatedRectsNeedValidRectangles)
{
    CoordsBuffer coords;
    coords.addRepeatedRects(Rect(), Rect(0, 0, 4, 4));
    coords.addRepeatedRects(Rect(0, 0, 4, 4), Rect());
    EXPECT_TRUE(coords.isEmpty());
}
