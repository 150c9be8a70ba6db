// Tiling a destination with copies of a source rectangle.
#include "graphics/coordsbuffer.h"

#include <algorithm>

// Cuts the destination into cells of the source's size, left to right and top to bottom, and adds
// one vertex quad and one texture quad per cell, so the two arrays stay in step.
void CoordsBuffer::addRepeatedRects(const Rect& dest, const Rect& src)
{
    if (!dest.isValid() || !src.isValid())
        return;
    const int destWidth = dest.width();
    const int destHeight = dest.height();
    for (int y = 0; y < destHeight; y += src.height()) {
        // Bottom and right are inclusive offsets, hence the + 1 below. With a destination 70 wide
        // and a source 32 wide, the third column starts at 64, ends at 69 and samples 6 source
        // pixels, unscaled.
        const int bottom = std::min(destHeight - 1, y + src.height() - 1);
        for (int x = 0; x < destWidth; x += src.width()) {
            const int right = std::min(destWidth - 1, x + src.width() - 1);
            const float left = static_cast<float>(dest.left() + x);
            const float top = static_cast<float>(dest.top() + y);
            m_vertexArray.addQuad(left, top, static_cast<float>(dest.left() + right + 1),
                                  static_cast<float>(dest.top() + bottom + 1));
            const float pieceWidth = static_cast<float>(right - x + 1);
            const float pieceHeight = static_cast<float>(bottom - y + 1);
            const float srcLeft = static_cast<float>(src.left());
            const float srcTop = static_cast<float>(src.top());
            m_textureCoordArray.addQuad(srcLeft, srcTop, srcLeft + pieceWidth, srcTop + pieceHeight);
        }
    }
}
