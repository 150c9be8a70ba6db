// The camera onto the world model: which part of the map a map widget shows and at what scale, which
// floors are visible and how they fade, which tiles each floor draws in painter's order, how a point
// of the widget maps back to a map position, the cursor and highlight under the pointer, and the map
// shader with its fades. The map drawing walks the caches kept here.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "client/clientservices.h"
#include "client/light.h"
#include "client/world/creature.h"
#include "client/world/mapdrawinfo.h"
#include "client/world/mapviewrequests.h"
#include "client/world/position.h"
#include "client/world/tile.h"
#include "core/color.h"
#include "core/luaobject.h"
#include "core/point.h"
#include "core/rect.h"
#include "core/size.h"

class AnimatedText;
class DrawPool;
class LightView;
class PainterShaderProgram;
class Texture;
using LightViewPtr = std::shared_ptr<LightView>;
using PainterShaderProgramPtr = std::shared_ptr<PainterShaderProgram>;
using TexturePtr = std::shared_ptr<Texture>;

namespace Vsk {

enum FloorViewMode : int32_t
{
    FloorViewNormal = 0,
    FloorViewFade = 1,
    FloorViewLocked = 2,
    FloorViewAlways = 3,
    FloorViewAlwaysTransparent = 4,
};

enum AntialiasingMode : uint8_t
{
    AntialiasingDisabled = 0,
    AntialiasingEnabled = 1,
    AntialiasingSmoothRetro = 2,
};

} // namespace Vsk

// The draw flags the map view passes to tile, creature and thing drawing.
namespace mapdraw {
constexpr int kDrawThings = 1;
constexpr int kDrawLights = 2;
constexpr int kDrawBars = 4;
constexpr int kDrawNames = 8;
constexpr int kDrawManaBar = 16;
constexpr int kDrawHarmony = 32;
} // namespace mapdraw

class MapView;
using MapViewPtr = std::shared_ptr<MapView>;

// Everything runs on the logic thread except: the collection tasks (each writes its own caches), the
// light step (reads the caches the logic thread does not change meanwhile) and the shader hooks on
// the main thread (the shader state sits behind its own lock).
class MapView : public LuaObject, public MapViewRequests
{
public:
    // Views larger than this on their larger side collect their tiles in bands on the thread pool.
    static constexpr int kLargeViewTiles = 115;
    // Above this the frame-buffer scale is halved.
    static constexpr int kMaxUnscaledTiles = 100;
    static constexpr uint8_t kNoLockedFloor = 255;

    struct FloorViewCache
    {
        std::vector<TilePtr> shades;
        std::vector<TilePtr> tiles;
        // Parallel to tiles: the neighbours a large lying corpse redraws after itself (mostly empty).
        std::vector<std::vector<TilePtr>> redraws;
        // Indices into tiles of those with a large lying corpse, ascending: the neighbour pass after
        // the collection visits only these instead of every tile.
        std::vector<uint32_t> corpses;
        int64_t fadeStart = 0;
        bool fadeDone = false;

        void clear()
        {
            shades.clear();
            tiles.clear();
            redraws.clear();
            corpses.clear();
        }
    };

    // Where the light pool, the map pool and the creature-information drawing are: the light view
    // uses the light pool, the geometry the map pool. Both may be null in tests without pools.
    MapView();
    ~MapView() override;

    // ---- Geometry ----
    void setVisibleDimension(const Size& dimension);
    void setAntiAliasingMode(Vsk::AntialiasingMode mode);
    Vsk::AntialiasingMode getAntiAliasingMode() const { return m_antiAliasingMode; }
    const Size& getVisibleDimension() const { return m_visibleDimension; }
    const Size& getDrawDimension() const { return m_drawDimension; }
    uint16_t getTileSize() const { return m_tileSize; }
    float getScaleFactor() const { return m_scaleFactor; }
    Size getFrameBufferSize() const { return m_frameBufferRect.size(); }
    const Rect& getFrameBufferRect() const { return m_frameBufferRect; }
    const Point& getVirtualCenterOffset() const { return m_virtualCenterOffset; }
    const AwareRange& getClippedViewRange() const { return m_clippedViewRange; }
    const AwareRange& getViewRange() const { return m_viewRange; }
    bool isLargeView() const { return m_largeView; }
    // How many bands a large view's collection is split into (1: on the calling thread); the pool's
    // worker count by default.
    void setCollectionTaskCount(size_t count) { m_workerCount = std::max<size_t>(1, count); resizeWorkerCaches(); }
    size_t getCollectionTaskCount() const { return m_workerCount; }
    // The first diagonal of each of `count` collection bands over a draw dimension, then the end
    // (count + 1 ascending values from 0 to the diagonal count). The bands hold about equal numbers of
    // tiles: the diagonals near the corners are short, so equal numbers of diagonals would leave the
    // middle band with twice the average work and the other tasks waiting on it.
    static std::vector<int> collectionBands(const Size& drawDimension, size_t count);
    // How many positions of the draw dimension the collection visits on diagonal i.
    static int diagonalLength(const Size& drawDimension, int i);
    Rect getFramebufferSourceRect(const Size& destination) const;
    // Applies the scale, frame-buffer size, smoothing and grouping of this view to the map and light
    // pools: only the view that draws owns them.
    void applyPoolSettings();
    // The pools were made anew (their frame buffers are new): the next draw applies everything again.
    static void forgetPoolSettings();

    // The window's display density; a value that is not above 0 (or not a number) reads 1.
    static float displayDensity();

    // ---- Camera ----
    void followCreature(const CreaturePtr& creature);
    void setCameraPosition(const Position& position);
    Position getCameraPosition() const;
    const CreaturePtr& getFollowingCreature() const { return m_followingCreature; }
    bool isFollowingCreature() const { return m_followingCreature && m_follow; }
    void movePixels(int64_t dx, int64_t dy);
    const Point& getMoveOffset() const { return m_moveOffset; }

    // ---- Floors ----
    void lockFirstVisibleFloor(int floor);
    void unlockFirstVisibleFloor();
    int getLockedFirstVisibleFloor() const { return m_lockedFirstVisibleFloor; }
    void setFloorViewMode(int mode);
    Vsk::FloorViewMode getFloorViewMode() const { return m_floorViewMode; }
    void setFloorFading(uint16_t milliseconds) { m_floorFading = milliseconds; }
    uint16_t getFloorFading() const { return m_floorFading; }
    uint8_t getFirstVisibleFloor() const { return m_firstVisibleFloor; }
    uint8_t getLastVisibleFloor() const { return m_lastVisibleFloor; }
    uint8_t getLowestFloorWithTiles() const { return m_floorMin; }
    uint8_t getHighestFloorWithTiles() const { return m_floorMax; }
    int getFloorChange() const { return m_floorChange; }
    uint8_t findFirstVisibleFloor(bool check) const;
    float getFadeLevel(int z) const;
    const FloorViewCache& getFloorCache(int z) const { return m_floors[static_cast<size_t>(z)]; }
    size_t getFloorCount() const { return m_floors.size(); }

    // ---- Drawing options ----
    void setDrawNames(bool on) { m_drawNames = on; }
    void setDrawHealthBars(bool on) { m_drawHealthBars = on; }
    void setDrawManaBar(bool on) { m_drawManaBar = on; }
    void setDrawHarmony(bool on) { m_drawHarmony = on; }
    bool isDrawingNames() const { return m_drawNames; }
    bool isDrawingHealthBars() const { return m_drawHealthBars; }
    bool isDrawingManaBar() const { return m_drawManaBar; }
    bool isDrawingHarmony() const { return m_drawHarmony; }
    void setDrawLights(bool on);
    bool isDrawingLights() const { return m_drawLights; }
    void setDrawHighlightTarget(bool on) { m_drawHighlightTarget = on; }
    void setCursorAnimations(bool on) { m_cursorAnimations = on; }
    bool getCursorAnimations() const { return m_cursorAnimations; }
    void setDrawViewportEdge(bool on);
    bool isDrawingOutsideViewRange() const { return m_drawOutsideViewRange; }
    void setLimitVisibleDimension(bool on) { m_limitVisibleDimension = on; }
    bool isLimitedVisibleDimension() const { return m_limitVisibleDimension; }
    void setMinimumAmbientLight(float value);
    float getMinimumAmbientLight() const { return m_minimumAmbientLight; }
    void setShadowFloorIntensity(float value);
    float getShadowFloorIntensity() const { return m_shadowFloorIntensity; }
    void setCrosshairTexture(const TexturePtr& texture) { m_crosshairTexture = texture; }
    const TexturePtr& getCrosshairTexture() const { return m_crosshairTexture; }

    // ---- Text tiles ----
    const std::vector<TilePtr>& getTextTiles() const { return m_textTiles; }
    void clearTextTiles() { m_textTiles.clear(); }

    // ---- Per frame ----
    // rect is the widget's map rectangle in window pixels.
    void preLoad(const Rect& rect);
    const Rect& getRect() const { return m_rect; }
    const Rect& getSourceRect() const { return m_srcRect; }
    const Point& getSourcePosition() const { return m_posInfo.srcOffset; }
    const MapPosInfo& getPosInfo() const { return m_posInfo; }
    bool mustUpdateVisibleTiles() const { return m_refreshVisibleTiles; }
    // A position's point in the map frame buffer (floors above the camera one tile up-left each).
    Point transformPositionTo2D(const Position& position) const;
    // A position's point in window pixels of the view rectangle.
    Point mapPositionToWidgetPoint(const Position& position) const;
    // The same for a point `offset` sprite pixels (before the view's scale) from the tile's corner.
    Point mapPositionToWidgetPoint(const Position& position, const Point& offset) const;

    // ---- Pool steps (each inside preDraw with its pool current) ----
    Color getClearColor() const;
    int getDrawFlags() const;
    // The flags a tile keeps at the view's edge: outside the view range only lights and creature
    // information remain (0: the tile is skipped).
    int cutFlags(const Tile& tile, int flags) const;
    void drawFloors();
    void drawLights();
    void drawTexts();
    struct TileTextLine
    {
        std::string text;
        Point point;
        Color color;
    };
    // A tile's timer and text at its widget point: the timer 8 pixels up and the text 8 down when
    // both show.
    static std::vector<TileTextLine> tileTextLines(const Tile& tile, const Point& point);
    static uint64_t hashPoint(const Point& point);
    // A text point on a pool scaled by s: both coordinates divided by s (truncated), so the point
    // lands where it was meant once the pool scales it back.
    static Point scaleTextPoint(const Point& point, float scale);
    struct AnimatedTextPlacement
    {
        Rect rect;
        Color color;
    };
    // Where a rising number shows, at age milliseconds of a duration, from its position's widget
    // point: 48 pixels up over the duration (drifting left with drift), fading over its last sixth;
    // false when it would leave the view rectangle or the duration is 0.
    static bool placeAnimatedText(const AnimatedText& text, const Point& widgetPoint, const Rect& viewRect,
                                  int64_t age, int duration, float scale, bool drift,
                                  AnimatedTextPlacement& placement);

    // ---- Light ----
    void updateLight();
    LightView* getLightView() const { return m_lightView.get(); }
    const LightViewPtr& getLightViewPtr() const { return m_lightView; }
    // The light map size for the current geometry.
    Size lightMapSize() const;

    // ---- Pointer, cursor, highlight ----
    Position getPositionFromPoint(const Point& point) const;
    TilePtr getClickableTile(Position position) const;
    void updateHighlightedTile(const Position& position);
    void clearHighlightedTile();
    void updateCursor(const Position& position);
    // Back to "default" (or the system cursor) unless a script pushed one or animations are off.
    void resetCursor();
    // The cursor the rules pick for a position; empty when none applies.
    std::string chooseCursor(const Position& position) const;
    // The cursor name the last update showed.
    const std::string& getLastCursor() const { return m_lastCursor; }
    const Position& getMousePosition() const { return m_mousePosition; }
    void setMousePosition(const Position& position) { m_mousePosition = position; }
    const TilePtr& getHighlightedTile() const { return m_highlightedTile; }
    void setModifierHeld(bool held) { m_modifierHeld = held; }
    bool isModifierHeld() const { return m_modifierHeld; }
    // Stores a changed modifier state and chooses the cursor again for the last mouse position.
    void updateModifierHeld(bool held) override;

    // ---- Spectators ----
    std::vector<CreaturePtr> getSpectators(bool multiFloor);
    std::vector<CreaturePtr> getSightSpectators(bool multiFloor);
    bool isInRange(const Position& position) const;

    // ---- Map shader ----
    struct ShaderState
    {
        PainterShaderProgramPtr shader;
        PainterShaderProgramPtr nextShader;
        bool switchDone = true;
        float fadeIn = 0.0f;
        float fadeOut = 0.0f;
        int64_t fadeStart = 0;
        Position startPosition;
    };
    // Finds the program and posts the switch to the main thread.
    void setShader(const std::string& name, float fadeIn, float fadeOut) override;
    // The switch itself (main thread), public so tests run it without a render loop.
    void applyShader(const PainterShaderProgramPtr& shader, float fadeIn, float fadeOut, const Position& camera);
    // The opacity the map frame buffer is drawn at now; runs the pending switch when the fade-out
    // ended (main thread, before the frame buffer is drawn).
    float advanceShaderFade(int64_t nowMillis);
    ShaderState getShaderState() const;
    // Queues on the current (map) pool the installation of the hooks that bind the map shader with
    // its uniforms and fade around the drawing of the map frame buffer.
    void registerEvents();
    PainterShaderProgramPtr getShader() const { return getShaderState().shader; }
    PainterShaderProgramPtr getNextShader() const { return getShaderState().nextShader; }
    bool isSwitchingShader() const { return !getShaderState().switchDone; }

    // ---- What the map asks of its views ----
    void requestVisibleTilesCacheUpdate() override { m_refreshVisibleTiles = true; }
    void setRefreshVisibleTiles() override { m_refreshVisibleTiles = true; }
    void onTileCleaned(const Tile* tile) override;
    void resetCoverageCache() override { m_resetCoverCache = true; }
    void stopFollowingCreature() override;
    void addTextTile(const TilePtr& tile) override;
    void removeTextTile(const TilePtr& tile) override;
    void onWorldLightChange() override { updateLight(); }
    void requestRectangleUpdate() { m_refreshRect = true; }

private:
    struct CollectContext
    {
        uint8_t fadeFirst = 0;
        bool checkCover = false;
    };
    // Floor bounds a band found, combined after the join.
    struct FloorBounds
    {
        int lowest = 255;
        int highest = -1;
    };

    void updateGeometry(const Size& dimension);
    void updateVisibleTiles();
    void collectVisibleTiles(const CollectContext& context, std::vector<FloorViewCache>& caches, int firstDiagonal,
                             int endDiagonal, FloorBounds& bounds) const;
    void collectLargeCorpseNeighbours();
    // Drops the references of earlier floor lists that are not the last ones (safe while the
    // collection tasks run).
    static void releaseSharedReferences(std::vector<FloorViewCache>& floors);
    void restartFade(int z, int64_t now);
    void resizeWorkerCaches();
    void drawTile(const TilePtr& tile, int flags, const std::vector<TilePtr>& redraws);

    inline static const std::vector<TilePtr> kNoTiles;

    uint8_t m_lockedFirstVisibleFloor = kNoLockedFloor;
    uint8_t m_firstVisibleFloor = 0;
    uint8_t m_lastVisibleFloor = 0;
    uint8_t m_floorMin = 0;
    uint8_t m_floorMax = 0;
    uint16_t m_tileSize = 0;
    uint16_t m_floorFading = 500;
    float m_minimumAmbientLight = 0.0f;
    float m_shadowFloorIntensity = 0.0f;
    Rect m_frameBufferRect;
    Size m_drawDimension{-1, -1};
    Size m_visibleDimension{-1, -1};
    Point m_virtualCenterOffset;
    Point m_moveOffset;
    Position m_customCameraPosition;
    Position m_lastCameraPosition;
    Position m_mousePosition;
    std::array<AwareRange, 9> m_viewPortDirection{};
    AwareRange m_viewRange;
    bool m_limitVisibleDimension = true;
    bool m_refreshVisibleTiles = true;
    bool m_refreshRect = true;
    bool m_resetCoverCache = true;
    bool m_drawHealthBars = true;
    bool m_drawManaBar = true;
    bool m_drawNames = true;
    bool m_follow = true;
    bool m_drawLights = true;
    bool m_drawHarmony = true;
    bool m_fadeFinished = false;
    bool m_drawOutsideViewRange = false;
    bool m_drawViewportEdge = false;
    bool m_drawHighlightTarget = false;
    bool m_modifierHeld = false;
    bool m_largeView = false;
    bool m_smallView = false;
    bool m_cursorAnimations = true;
    int m_floorChange = 0;
    Vsk::AntialiasingMode m_antiAliasingMode = Vsk::AntialiasingDisabled;
    std::vector<FloorViewCache> m_floors;
    std::vector<std::vector<FloorViewCache>> m_workerFloors;
    std::vector<TilePtr> m_textTiles;
    LightViewPtr m_lightView;
    CreaturePtr m_followingCreature;
    Rect m_rect;
    Rect m_srcRect;
    // The followed creature's walk offset the source rectangle was placed with.
    Point m_srcWalkOffset;
    MapPosInfo m_posInfo;
    float m_scaleFactor = 0.0f;
    Position m_cameraPosition;
    AwareRange m_clippedViewRange;
    Vsk::FloorViewMode m_floorViewMode = Vsk::FloorViewNormal;
    TilePtr m_highlightedTile;
    TexturePtr m_crosshairTexture;
    size_t m_workerCount = 1;
    std::string m_lastCursor;

    mutable std::mutex m_shaderLock;
    ShaderState m_shaderState;
};
