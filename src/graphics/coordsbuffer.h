// The coordinates every draw hands to the draw pools and the painter: vertex and texture coordinates
// as (x, y) float pairs.
#pragma once

#include <memory>

#include "core/rect.h"
#include "graphics/vertexarray.h"

// Used by one thread at a time: filled on the thread that records a draw pool, read on the main
// thread when it is drawn.
class CoordsBuffer
{
public:
    void clear()
    {
        m_vertexArray.clear();
        m_textureCoordArray.clear();
    }

    void addVertex(float x, float y) { m_vertexArray.addVertex(x, y); }
    void addTextureCoord(float x, float y) { m_textureCoordArray.addVertex(x, y); }

    // A destination rectangle with no texture coordinates (solid colour).
    void addRect(const Rect& dest) { m_vertexArray.addRect(dest); }
    void addRect(const RectF& dest) { m_vertexArray.addRect(dest); }
    // A destination rectangle drawn from a source rectangle of the texture, in texture pixels.
    void addRect(const Rect& dest, const Rect& src)
    {
        m_vertexArray.addRect(dest);
        m_textureCoordArray.addRect(src);
    }
    void addRect(const RectF& dest, const RectF& src)
    {
        m_vertexArray.addRect(dest);
        m_textureCoordArray.addRect(src);
    }

    // Tiles the destination with copies of the source from its top-left corner; the last row and
    // column are clipped. Nothing unless both rectangles are valid.
    void addRepeatedRects(const Rect& dest, const Rect& src);

    // A rectangle as a four-corner triangle strip (frame buffers, atlas copies).
    void addQuadStrip(const Rect& dest) { m_vertexArray.addQuadStrip(dest); }
    void addQuadStrip(const Rect& dest, const Rect& src)
    {
        m_vertexArray.addQuadStrip(dest);
        m_textureCoordArray.addQuadStrip(src);
    }

    void append(const CoordsBuffer& other)
    {
        m_vertexArray.append(other.m_vertexArray);
        m_textureCoordArray.append(other.m_textureCoordArray);
    }

    VertexArray& getVertexArray() { return m_vertexArray; }
    VertexArray& getTextureCoordArray() { return m_textureCoordArray; }
    const VertexArray& getVertexArray() const { return m_vertexArray; }
    const VertexArray& getTextureCoordArray() const { return m_textureCoordArray; }

    const float* getVertexArrayData() const { return m_vertexArray.vertices(); }
    const float* getTextureCoordArrayData() const { return m_textureCoordArray.vertices(); }
    std::size_t getVertexCount() const { return m_vertexArray.vertexCount(); }
    std::size_t getTextureCoordCount() const { return m_textureCoordArray.vertexCount(); }
    bool isEmpty() const { return m_vertexArray.empty() && m_textureCoordArray.empty(); }

private:
    VertexArray m_vertexArray;
    VertexArray m_textureCoordArray;
};

using CoordsBufferPtr = std::shared_ptr<CoordsBuffer>;
