// What the client hooks need of the game areas that sit beside them (thing types and sprites, the
// world model, the game session, the map widget and the widget tree): thin interfaces those areas
// fill in at start-up. While one is not installed, the client skips what it would have done with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

#include "app/applicationservices.h"
#include "core/point.h"
#include "platform/inputevent.h"

enum class DrawPoolType : uint8_t;
struct Position;
namespace Vsk {
enum Direction : uint8_t;
}
class Creature;
class Container;
class WorldWidget;

// Thing types, sprite files and protobuf sprite sheets. Start-up and shut-down run on the main
// thread; openWorkerStreams runs on the logic thread.
class ThingAssetService
{
public:
    virtual ~ThingAssetService() = default;
    // Every category's thing-type list holds exactly one new null thing type.
    virtual void initThingTypes() = 0;
    // Empties every category's list and forgets the loaded state.
    virtual void terminateThingTypes() = 0;
    // Gives the protobuf sprite-sheet list room for at least this many sheets.
    virtual void reserveSpriteSheets(std::size_t count) = 0;
    // Closes and forgets every sprite file, sets the sprite count to 0 and releases the sprite sheets.
    virtual void releaseSprites() = 0;
    virtual bool isSpriteFileOpen() const = 0;
    // Reopens the per-worker sprite-file streams for the current texture-loading mode.
    virtual void openWorkerStreams() = 0;
};

class MapWidget;
using MapWidgetPtr = std::shared_ptr<MapWidget>;

// Tiles the map keeps around the central position, counted from it.
struct AwareRange
{
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    bool operator==(const AwareRange&) const = default;
};

// The map, the minimap and the paper-doll registry. onKeyEvent runs on the logic thread while the
// loops run (the window's key listener posts it there) and on the main thread before and after them;
// start-up and shut-down on the main thread; updateAttachedWidgets and the map widget finder on the
// logic thread.
class WorldService
{
public:
    virtual ~WorldService() = default;
    // Each map view compares the keyboard modifier state with the one it stored and chooses its
    // cursor again when it changed.
    virtual void onKeyEvent(const InputEvent& event) = 0;
    // How the world finds the map widget that attached widgets are placed under (the game map
    // widget); none uninstalls it.
    virtual void setMapWidgetFinder(std::function<MapWidgetPtr()> finder) = 0;
    // One floor record per floor of the map.
    virtual void setFloorCount(std::size_t floors) = 0;
    virtual void setAwareRange(const AwareRange& range) = 0;
    // Drops the tiles and creatures outside the awareness range; empty tiles are cleaned.
    virtual void removeUnawareThings() = 0;
    // One block table per floor of the minimap (surplus tables destroyed, missing ones created empty).
    virtual void setMinimapFloorCount(std::size_t floors) = 0;
    // Forgets every server-given map content (creatures, attached widgets, missiles, texts).
    virtual void cleanDynamicThings() = 0;
    // Empties the tile-block table of every floor from 0 to maxFloor.
    virtual void clearTileBlocks(uint8_t maxFloor) = 0;
    virtual void cleanMinimap() = 0;
    // Releases every registered paper doll.
    virtual void clearPaperdolls() = 0;
    // Moves every attached widget that is neither destroyed nor hidden to the screen position of its
    // thing as the widget's map view shows it; true when any of them moved.
    virtual bool updateAttachedWidgets(MapWidget& mapWidget) = 0;
};

// The game session. isOnline is read by both loops; the rest runs on the main thread at start-up and
// shut-down, or on the logic thread.
class GameService : public GameStateService
{
public:
    // Resets the session fields (online flags, walk state, containers, local player) and cleans the map.
    virtual void resetSessionState() = 0;
    // The game protocol handle becomes empty.
    virtual void releaseProtocol() = 0;
    virtual uint16_t getClientVersion() const = 0;
    // The protocol version; above 1280, with feature 100 clear, the protobuf catalogue is in use.
    virtual uint16_t getProtocolVersion() const = 0;
    virtual bool getFeature(uint16_t feature) const = 0;
    // Whether tiles raise "onAddThing" and "onRemoveThing" on their script objects.
    virtual bool isTileThingLuaCallbackEnabled() const { return false; }
    // Sends the steps of an auto-walk from start as one message; refuses an empty list and lists of
    // 128 or more steps.
    virtual void autoWalk(const std::vector<Vsk::Direction>& /*directions*/, const Position& /*start*/) {}

    // What the creatures read of the session. The defaults are those of a session not logged in yet.
    // Milliseconds between the server's turns; step intervals are rounded up to a multiple of it.
    virtual uint16_t getServerBeat() const { return 50; }
    // Milliseconds of the last round trip, -1 before the first answer.
    virtual int getPing() const { return -1; }
    virtual bool isDead() const { return false; }
    // Whether the game protocol holds a connected connection.
    virtual bool isProtocolConnected() const { return false; }
    virtual bool hasLocalPlayer() const { return false; }
    virtual std::shared_ptr<Creature> getAttackingCreature() const { return nullptr; }
    virtual std::shared_ptr<Creature> getFollowingCreature() const { return nullptr; }
    // Attacking or following none sends the cancel to the server.
    virtual void attack(const std::shared_ptr<Creature>& /*creature*/) {}
    virtual void follow(const std::shared_ptr<Creature>& /*creature*/) {}
    // Sends one client message (the first byte is its opcode) through the game protocol.
    virtual void sendMessage(const std::vector<uint8_t>& /*body*/) {}

    // What the local player's walking reads of the session: how many steps it may take ahead of the
    // server (0: none until the server caught up), the time the last step took to be answered, and
    // the stop of every walking (which the auto-walk retry asks for).
    virtual int getWalkMaxSteps() const { return 1; }
    virtual int getWalkResponseTime() const { return 0; }
    virtual void setWalkResponseTime(int /*millis*/) {}
    virtual void stop() {}
    // The open containers by id (the inventory count sums their items).
    virtual std::vector<std::shared_ptr<Container>> getContainers() const { return {}; }
    // The open container with the id, or none; looking an id up never opens an entry for it.
    virtual std::shared_ptr<Container> findContainer(int /*id*/) const { return nullptr; }
};

// The map widget ("gameMapPanel") with its map view, as the client hooks reach it. updateMapView and
// the map draw run on the logic thread; the other draws on pool workers at the same time.
class MapWidget
{
public:
    virtual ~MapWidget() = default;
    virtual bool isDestroyed() const = 0;
    // Records the widget's part of one pool's frame (map, creature information, light or foreground map).
    virtual void draw(DrawPoolType type) = 0;
    // The map view's update for the next frame: camera, geometry, visible floors and tiles.
    virtual void updateMapView() = 0;
    // Whether the map view draws lights, and whether its light view is active.
    virtual bool isDrawingLights() const = 0;
    virtual bool isLightViewActive() const = 0;
    // The widget as the world model's widget seam sees it, the parent of attached widgets.
    virtual std::shared_ptr<WorldWidget> asWorldWidget() = 0;
    // Where the map shows the point `offset` sprite pixels from the top-left corner of the
    // position's tile, in interface coordinates, as the map view placed its last frame; false while
    // the view has no frame to place it in (logic thread).
    virtual bool mapToInterface(const Position& position, const Point& offset, Point& point) const = 0;
};

// The widget tree as the client reaches it: the application's interface plus the lookup of the map
// widget. findMapWidget runs on the logic thread.
class ClientInterfaceService : public UserInterfaceService
{
public:
    // The map widget with that id, searched recursively from the root; empty when there is none or
    // the widget found is not a map widget.
    virtual MapWidgetPtr findMapWidget(std::string_view id) = 0;
};
