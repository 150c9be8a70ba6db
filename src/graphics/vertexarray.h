// A growable array of float (x, y) pairs: the vertex or texture coordinates of a draw.
#pragma once

#include <cstddef>
#include <iterator>
#include <vector>

#include "core/rect.h"

// Owned by one CoordsBuffer; used by one thread at a time (recorded on a preparing thread, drawn on
// the main thread).
class VertexArray
{
public:
    // No room is reserved at creation: every widget holds several arrays, most of which never take a
    // vertex, and those that do keep their room across frames.

    void addVertex(float x, float y)
    {
        m_buffer.push_back(x);
        m_buffer.push_back(y);
    }

    // Two triangles: (left, top), (right+1, top), (left, bottom+1), (left, bottom+1), (right+1, top),
    // (right+1, bottom+1).
    void addRect(const Rect& rect)
    {
        const float left = static_cast<float>(rect.left());
        const float top = static_cast<float>(rect.top());
        const float right = static_cast<float>(rect.right() + 1);
        const float bottom = static_cast<float>(rect.bottom() + 1);
        addQuad(left, top, right, bottom);
    }
    void addRect(const RectF& rect) { addQuad(rect.left(), rect.top(), rect.right() + 1.0f, rect.bottom() + 1.0f); }

    // The same quad as two triangles from explicit edges (right and bottom exclusive).
    void addQuad(float left, float top, float right, float bottom)
    {
        const float quad[] = {left, top, right, top, left, bottom, left, bottom, right, top, right, bottom};
        m_buffer.insert(m_buffer.end(), std::begin(quad), std::end(quad));
    }

    // Four corners in triangle-strip order: (left, top), (right+1, top), (left, bottom+1), (right+1, bottom+1).
    void addQuadStrip(const Rect& rect)
    {
        const float left = static_cast<float>(rect.left());
        const float top = static_cast<float>(rect.top());
        const float right = static_cast<float>(rect.right() + 1);
        const float bottom = static_cast<float>(rect.bottom() + 1);
        const float strip[] = {left, top, right, top, left, bottom, right, bottom};
        m_buffer.insert(m_buffer.end(), std::begin(strip), std::end(strip));
    }

    void append(const VertexArray& other) { m_buffer.insert(m_buffer.end(), other.m_buffer.begin(), other.m_buffer.end()); }
    void append(const float* floats, std::size_t count) { m_buffer.insert(m_buffer.end(), floats, floats + count); }

    void clear() { m_buffer.clear(); }
    const float* vertices() const { return m_buffer.data(); }
    std::size_t floatCount() const { return m_buffer.size(); }
    std::size_t vertexCount() const { return m_buffer.size() / 2; }
    bool empty() const { return m_buffer.empty(); }

private:
    std::vector<float> m_buffer;
};
