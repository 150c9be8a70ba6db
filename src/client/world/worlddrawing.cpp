// Minimal bodies: thing-type drawing and the light view are not in this tree yet. Until they land an
// attached thing effect computes its phases, loops and placement but records no sprite, and no light
// is added; image effects draw through the pool already.
#include "client/world/worlddrawing.h"

void worlddrawing::drawThingType(const ThingType&, const Point&, int, int, int, int, int, bool, LightView*) {}

void worlddrawing::addLightSource(LightView*, const Point&, const Light&) {}
