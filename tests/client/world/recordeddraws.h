// The textured and filled rectangles a pool recorded this frame, one entry per rectangle with the
// state it was recorded under, so drawing code is checked without GL.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "graphics/drawpoolmanager.h"

namespace worldtest {

// One rectangle in whole pixels. The source corner stays at -1 when the object has no texture
// coordinates for this rectangle, which keeps it apart from a real corner at 0. The shader is a
// borrowed pointer, meant for comparing and not for use.
struct RecordedRect
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int srcLeft = -1;
    int srcTop = -1;
    uint32_t rgba = 0;
    bool outfitColor = false;
    uint32_t compositionMode = 0;
    float opacity = 1.0f;
    bool textured = false;
    const void* shader = nullptr;
};

// Entries come by draw order first and then in the order of the pool's objects, so an index in the
// result tells what is drawn over what. An object with several rectangles gives several entries
// with the same state.
inline std::vector<RecordedRect> recordedRects(DrawPoolType type)
{
    // Two triangles of three corners, each an x and a y: 2 * 3 * 2 = 12 floats.
    constexpr int kFloatsPerRect = 12;
    std::vector<RecordedRect> out;
    const DrawPool* pool = g_drawPool.get(type);
    for (int order = 0; order < static_cast<int>(kDrawOrderCount); ++order)
        for (const auto& object : pool->getObjects(static_cast<DrawOrder>(order))) {
            if (!object.coords)
                continue;
            const auto& vertices = object.coords->getVertexArray();
            const auto& sources = object.coords->getTextureCoordArray();
            // The division drops an incomplete group at the end, so the loops below never read
            // past the vertices.
            const int rects = static_cast<int>(vertices.floatCount()) / kFloatsPerRect;
            for (int r = 0; r < rects; ++r) {
                const float* v = vertices.vertices() + r * kFloatsPerRect;
                // The smallest and largest corner are searched for, so the order in which the
                // triangles list their corners does not matter. Corners from (10, 20) to (42, 52)
                // give left 10, top 20 and a size of 32 by 32.
                float minX = v[0], maxX = v[0], minY = v[1], maxY = v[1];
                for (int k = 0; k < kFloatsPerRect; k += 2) {
                    minX = std::min(minX, v[k]);
                    maxX = std::max(maxX, v[k]);
                    minY = std::min(minY, v[k + 1]);
                    maxY = std::max(maxY, v[k + 1]);
                }
                RecordedRect rect;
                rect.left = static_cast<int>(minX);
                rect.top = static_cast<int>(minY);
                rect.width = static_cast<int>(maxX - minX);
                rect.height = static_cast<int>(maxY - minY);
                // The texture array may be shorter than the vertex array. With 24 floats in it,
                // rectangles 0 and 1 get a source corner and rectangle 2, which would need 36,
                // keeps -1.
                if (static_cast<int>(sources.floatCount()) >= (r + 1) * kFloatsPerRect) {
                    const float* s = sources.vertices() + r * kFloatsPerRect;
                    float sx = s[0], sy = s[1];
                    for (int k = 0; k < kFloatsPerRect; k += 2) {
                        sx = std::min(sx, s[k]);
                        sy = std::min(sy, s[k + 1]);
                    }
                    rect.srcLeft = static_cast<int>(sx);
                    rect.srcTop = static_cast<int>(sy);
                }
                rect.rgba = object.state.color.rgba();
                rect.outfitColor = object.state.outfitColor;
                rect.compositionMode = object.state.compositionMode;
                rect.opacity = object.state.opacity;
                // A texture may be recorded as an object or as a bare id; either one counts.
                rect.textured = object.state.texture != nullptr || object.state.textureId != 0;
                rect.shader = object.state.shaderProgram.get();
                out.push_back(rect);
            }
        }
    return out;
}

} // namespace worldtest
