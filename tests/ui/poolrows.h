// What a widget recorded into the foreground pool, read back as rows: one row per draw object with
// its colour and its vertices, or an action, in replay order. Drawing is checked without GL.
#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/drawpoolmanager.h"

namespace poolrows {

struct Row
{
    bool action = false;
    uint32_t rgba = 0;
    std::vector<Point> vertices;
    // The translation of the transform the object was recorded under, and its clip rectangle.
    float translateX = 0.0f;
    float translateY = 0.0f;
    Rect clip;
};

// The recorded objects of every draw order, the lower orders first, as they replay.
inline std::vector<Row> rows(DrawPoolType type = DrawPoolType::FOREGROUND)
{
    std::vector<Row> out;
    const DrawPool* pool = g_drawPool.get(type);
    for (size_t order = 0; order < kDrawOrderCount; ++order)
        for (const DrawPool::DrawObject& object : pool->getObjects(static_cast<DrawOrder>(order))) {
            Row row;
            row.action = object.action && !object.coords;
            row.rgba = object.state.color.rgba();
            row.translateX = object.state.transformMatrix[6];
            row.translateY = object.state.transformMatrix[7];
            row.clip = object.state.clipRect;
            if (object.coords) {
                const auto& vertices = object.coords->getVertexArray();
                for (size_t i = 0; i + 1 < vertices.floatCount(); i += 2)
                    row.vertices.emplace_back(static_cast<int>(vertices.vertices()[i]),
                                              static_cast<int>(vertices.vertices()[i + 1]));
            }
            out.push_back(std::move(row));
        }
    return out;
}

// "x,y x,y x,y" for each group of `per` vertices: triangles with 3, rectangles with 6.
inline std::vector<std::string> groups(const Row& row, size_t per)
{
    std::vector<std::string> out;
    for (size_t i = 0; i + per <= row.vertices.size(); i += per) {
        std::ostringstream text;
        for (size_t k = 0; k < per; ++k)
            text << (k ? " " : "") << row.vertices[i + k].x << "," << row.vertices[i + k].y;
        out.push_back(text.str());
    }
    return out;
}

// Selects the pool for recording on this thread and drops what an earlier recording left.
inline void beginRecording(DrawPoolType type = DrawPoolType::FOREGROUND)
{
    g_drawPool.select(type);
    g_drawPool.get(type)->discardFrame();
}

} // namespace poolrows
