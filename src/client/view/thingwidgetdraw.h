// What the item, effect, missile and creature widgets share: the shader name applied to their
// object, and the off-screen draw of an object at its natural size stretched into the widget.
#pragma once

#include <algorithm>
#include <string>

#include "app/gameconfig.h"
#include "client/things/thingtype.h"
#include "client/world/thing.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/shadermanager.h"

namespace thingwidget {

// The object's shader id becomes the named program's, 0 when the name is empty or unknown.
inline void applyShaderName(Thing* thing, const std::string& name)
{
    if (thing)
        thing->setShader(name);
}

inline bool hasShader(const Thing* thing)
{
    return thing && thing->getShaderId() != 0 && g_shaders.getShaderById(thing->getShaderId()) != nullptr;
}

// The side of the square the object is drawn into: one sprite at least, its exact size when larger.
inline int frameSide(int exactSize)
{
    return std::max<int>(g_gameConfig.getSpriteSize(), exactSize);
}

// Where the object draws inside that square: the bottom-right sprite cell, moved by the type's
// displacement, as things on the map stand.
inline Point framePoint(int side, const Point& displacement)
{
    const int sprite = g_gameConfig.getSpriteSize();
    return {side - sprite + displacement.x, side - sprite + displacement.y};
}

// Binds the current pool's frame buffer at side × side, lets the draw fill it and releases it into
// the destination. Bind and release always pair: a refused bind is counted by the pool.
template <class Draw>
void drawStretched(int side, const Rect& dest, uint8_t flip, Draw&& draw)
{
    if (g_drawPool.bindFrameBuffer(Size(side, side)))
        draw();
    g_drawPool.releaseFrameBuffer(dest, flip);
}

// An effect or missile at the first pattern and phase, framed as above and stretched into dest.
template <class T>
void drawFramed(T& thing, const Rect& dest)
{
    ThingType* type = thing.getThingType();
    const int side = frameSide(type ? type->getExactSize(0, 0, 0, 0, 0) : 0);
    const Point at = framePoint(side, type ? type->getDisplacement() : Point());
    drawStretched(side, dest, 0, [&] { thing.draw(at, true, nullptr); });
}

} // namespace thingwidget
