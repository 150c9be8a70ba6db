// What the graphical application needs of the areas built above it (widgets, HTML documents, sound,
// thing types, the game state): thin interfaces those areas fill in at start-up. While
// one is not installed, the application skips what it would have done with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/size.h"
#include "platform/inputevent.h"

// The widget tree. Everything runs on the logic thread while the loops run, on the main thread
// before and after them; render also runs on a pool worker while the logic thread prepares the map.
class UserInterfaceService
{
public:
    virtual ~UserInterfaceService() = default;
    // A new plain root widget "root" that receives mouse and keyboard input.
    virtual void init() = 0;
    // Records the foreground-UI pool's frame.
    virtual void render() = 0;
    virtual void inputEvent(const InputEvent& event) = 0;
    // The root keeps its top-left corner and takes this size.
    virtual void resizeRoot(const Size& size) = 0;
    // Destroys the root and releases every widget reference, the styles and the lists.
    virtual void terminate() = 0;
};

// The loaded HTML documents (main thread, at shut-down).
class HtmlDocumentService
{
public:
    virtual ~HtmlDocumentService() = default;
    // Destroys every loaded document and empties the document map.
    virtual void destroyDocuments() = 0;
};

// The sound device. init and terminate on the main thread; poll on the logic thread.
class SoundService
{
public:
    virtual ~SoundService() = default;
    // Opens the default device; failures are logged, never thrown.
    virtual void init() = 0;
    virtual void poll() = 0;
    virtual void terminate() = 0;
};

// The thing types' texture slots, for the logic thread's periodic release of unused textures.
class ThingTextureService
{
public:
    virtual ~ThingTextureService() = default;
    // Thing types in a category (0 item, 1 creature, 2 effect, 3 missile).
    virtual std::size_t getThingTypeCount(uint8_t category) const = 0;
    // Whether the thing type's texture list is not empty and its first slot holds a built texture.
    virtual bool hasBuiltTexture(uint8_t category, std::size_t index) const = 0;
    // Clock milliseconds of the thing type's last texture use.
    virtual int64_t getLastTextureUse(uint8_t category, std::size_t index) const = 0;
    // Empties every slot (the slots stay; textures are built again when next drawn).
    virtual void releaseTextures(uint8_t category, std::size_t index) = 0;
};

// The game session, read by both loops.
class GameStateService
{
public:
    virtual ~GameStateService() = default;
    virtual bool isOnline() const = 0;
};
