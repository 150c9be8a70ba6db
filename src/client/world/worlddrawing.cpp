// The world model's drawing calls, forwarded to thing types and the light view.
#include "client/world/worlddrawing.h"

#include "client/things/thingtype.h"
#include "client/view/lightview.h"

void worlddrawing::drawThingType(ThingType& type, const Point& dest, int layer, int xPattern, int yPattern,
                                 int zPattern, int phase, bool drawThing, LightView* lightView)
{
    type.draw(dest, layer, xPattern, yPattern, zPattern, phase, Color::white, drawThing, lightView);
}

void worlddrawing::addLightSource(LightView* lightView, const Point& dest, const Light& light)
{
    if (lightView)
        lightView->addLightSource(dest, light);
}
