// What a map view tells the things it draws about its frame: where the view lies in the pool, the
// part of the map it shows and how it is stretched. The map view fills it; creature information uses it.
#pragma once

#include "client/clientservices.h"
#include "client/world/position.h"
#include "core/point.h"
#include "core/rect.h"

struct MapPosInfo
{
    Rect rect;
    Point srcOffset;
    float horizontalStretchFactor = 1.0f;
    float verticalStretchFactor = 1.0f;
    float scaleFactor = 1.0f;
    Position camera;
    AwareRange awareRange;
};
