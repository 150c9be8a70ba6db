// The drawing interface through which the framework's loops reach the game client, and the start-up
// context that hands it to the graphical application.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/applicationcontext.h"

// Declared with its underlying type so that this header stays free of the drawing headers.
enum class DrawPoolType : uint8_t;

// Implemented by the game client. preLoad, canDraw and the map draw run on the logic thread; the
// draws of the light, foreground-map and foreground-UI pools may run on other pool workers at the
// same time; doMapScreenshot runs on the logic thread (scripts).
class ApplicationDrawEvents
{
public:
    virtual ~ApplicationDrawEvents() = default;

    // Prepares the next frame before any pool is prepared (only while the game is online).
    virtual void preLoad() = 0;
    // Records one draw pool's frame.
    virtual void draw(DrawPoolType type) = 0;
    // Whether that pool should be prepared now.
    virtual bool canDraw(DrawPoolType type) const = 0;
    virtual bool isUsingProtobuf() const = 0;
    // Whether thing textures must be built on the thread pool.
    virtual bool isLoadingAsyncTexture() const = 0;
    // The application's asynchronous-texture setting changed.
    virtual void onLoadingAsyncTextureChange(bool loadingAsync) = 0;
    virtual void doMapScreenshot(const std::string& fileName) = 0;
};
using ApplicationDrawEventsPtr = std::shared_ptr<ApplicationDrawEvents>;

// Made by the program entry; owned by the application from init on.
class GraphicalApplicationContext : public ApplicationContext
{
public:
    GraphicalApplicationContext(uint8_t spriteSize, ApplicationDrawEventsPtr drawEvents)
        : m_spriteSize(spriteSize), m_drawEvents(std::move(drawEvents))
    {
    }

    uint8_t getSpriteSize() const { return m_spriteSize; }
    const ApplicationDrawEventsPtr& getDrawEvents() const { return m_drawEvents; }

private:
    uint8_t m_spriteSize;
    ApplicationDrawEventsPtr m_drawEvents;
};
