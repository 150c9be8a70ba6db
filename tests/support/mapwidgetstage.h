// A map widget drawn through the real draw pools on the shared headless context and read back from the
// screen: the stage of the tests that look at the drawn map. The world (map, catalogue) is the test's.
#pragma once

#include <gtest/gtest.h>

#include "client/view/mapview.h"
#include "client/view/uimap.h"
#include "graphics/drawpoolmanager.h"
#include "bindings/uibindings.h"
#include "support/glstage.h"

class MapWidgetStage
{
protected:
    // The screen painter, the pools with their frame buffers at the surface size (the view's remembered
    // pool settings forgotten, as for a fresh program) and a new map widget.
    void openStage()
    {
        glstage::beginScreen();
        g_drawPool.createPools();
        g_drawPool.createFrameBuffers();
        MapView::forgetPoolSettings();
        g_drawPool.resize(Size(glstage::kSurfaceSize, glstage::kSurfaceSize));
        uibindings::registerWidgets();
        registerMapWidget();
        map = UIMap::create();
    }

    void closeStage()
    {
        if (map && !map->isDestroyed())
            map->destroy();
        map.reset();
        g_dispatcher.poll();
        g_renderDispatcher.poll();
        g_drawPool.terminate();
        g_painter.reset();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // One frame of the map pool (and the light pool when asked), replayed on this (the main) thread.
    void drawMapFrame(const Rect& rect, bool lights)
    {
        map->getMapView()->preLoad(rect);
        map->draw(DrawPoolType::MAP);
        if (lights)
            map->draw(DrawPoolType::LIGHT);
        g_renderDispatcher.poll();
        glClear(GL_COLOR_BUFFER_BIT);
        g_drawPool.draw();
    }

    UIMapPtr map;
};
