// The two drawing calls the world model makes of thing types and of the light view, in one place so
// that world objects do not depend on how either draws.
#pragma once

#include "client/light.h"
#include "core/point.h"

class LightView;
class ThingType;

namespace worlddrawing {

// Draws one layer, pattern and phase of a type at a point in white; with drawThing off only the
// type's light is added to the light view.
void drawThingType(const ThingType& type, const Point& dest, int layer, int xPattern, int yPattern, int zPattern,
                   int phase, bool drawThing, LightView* lightView);
// Adds a light source at a point of the map.
void addLightSource(LightView* lightView, const Point& dest, const Light& light);

} // namespace worlddrawing
