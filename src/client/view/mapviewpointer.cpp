// What the map view does for the user's pointer: points to positions, the clickable tile under the
// pointer (also through translucent upper floors), its highlight, the cursor, the creatures in view,
// and the map shader with its fade-out and fade-in.
#include <algorithm>
#include <cmath>

#include "app/gameconfig.h"
#include "client/client.h"
#include "client/view/mapview.h"
#include "client/world/map.h"
#include "core/clock.h"
#include "graphics/drawpool.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/framebuffer.h"
#include "graphics/graphics.h"
#include "graphics/painter.h"
#include "graphics/paintershaderprogram.h"
#include "graphics/shadermanager.h"
#include "platform/mouse.h"
#include "platform/platformwindow.h"

namespace {

// Lying corpses open the quick-loot cursor when the game has this feature.
constexpr uint16_t kFeatureQuickLoot = 83;

// Gives false while there is no game object, so chooseCursor falls back to the plain container
// cursor for corpses.
bool gameFeature(uint16_t feature)
{
    const GameService* game = g_client.getGame();
    return game && game->getFeature(feature);
}

// Shows the named cursor when the table has it.
bool showCursor(const char* name)
{
    const int id = g_mouse.getCursorId(name);
    if (id < 0)
        return false;
    g_mouse.backend().setMouseCursor(id);
    return true;
}

// Negative and NaN times become 0, which means no fade. NaN needs its own test because each
// comparison with it is false: applyShader would start a fade-out that advanceShaderFade then
// skips, and the switch would stay pending.
float sanitizeSeconds(float seconds)
{
    return std::isnan(seconds) || seconds < 0.0f ? 0.0f : seconds;
}

} // namespace

// Goes from a window point to display pixels, then to a frame buffer pixel, then to a tile column
// and row, and last to a map position on the camera's floor. Upper floors are ignored here;
// getClickableTile resolves those.
Position MapView::getPositionFromPoint(const Point& point) const
{
    // A tile size of 0 would divide by zero below.
    if (!Map::isOnMap(m_cameraPosition) || m_tileSize == 0)
        return {};
    const float density = MapView::displayDensity();
    const Point p(static_cast<int>(point.x * density), static_cast<int>(point.y * density));
    if (!m_rect.contains(p) || m_rect.width() <= 0 || m_rect.height() <= 0)
        return {};
    const Rect src = getFramebufferSourceRect(m_rect.size());
    // Scales the offset inside the widget to the shown part of the frame buffer. With a source 480
    // wide starting at 32 and a widget 960 wide starting at 0, x = 100 gives 480 / 960 * 100 + 32
    // = 82, which is column 2 for 32-pixel tiles.
    const int fx = static_cast<int>(static_cast<float>(src.width()) / m_rect.width() * (p.x - m_rect.left())) + src.left();
    const int fy = static_cast<int>(static_cast<float>(src.height()) / m_rect.height() * (p.y - m_rect.top())) + src.top();
    const int tx = fx / m_tileSize;
    const int ty = fy / m_tileSize;
    // Turns the column into a map coordinate relative to the camera. With a draw width of 19 and a
    // centre offset of 8, column 9 is the camera's own: 1000 + 2 + 9 - 19 + 8 = 1000.
    const int64_t x = int64_t{m_cameraPosition.x} + 2 + tx - m_drawDimension.width() + m_virtualCenterOffset.x;
    const int64_t y = int64_t{m_cameraPosition.y} + 2 + ty - m_drawDimension.height() + m_virtualCenterOffset.y;
    if (x < 0 && y < 0)
        return {};
    return Position(static_cast<int32_t>(x), static_cast<int32_t>(y), m_cameraPosition.z);
}

// Walks from the first visible floor downwards along the line of tiles that share one place on the
// screen, and returns the first one that takes the click. The result is null when the walk finds
// none.
TilePtr MapView::getClickableTile(Position position) const
{
    if (!Map::isOnMap(position))
        return nullptr;
    const int range = g_gameConfig.getTileTransparentFloorViewRange();
    // Near the camera in this mode the upper floors are seen through, so the tile on the camera's
    // floor is taken without looking above it. The range is inclusive on both axes, and the result
    // may be null.
    if (m_floorViewMode == Vsk::FloorViewAlwaysTransparent && position.z == m_lastCameraPosition.z &&
        std::abs(position.x - m_lastCameraPosition.x) <= range && std::abs(position.y - m_lastCameraPosition.y) <= range)
        return g_map.getTile(position);

    const int first = m_firstVisibleFloor;
    // Each floor up is drawn one tile further along x and y. For (100, 100, 7) with first visible
    // floor 5, up is 2 and the walk visits (102, 102, 5), (101, 101, 6), then (100, 100, 7). If
    // the shift would pass 0xFFFF, the walk starts at the given position instead.
    const int up = int{position.z} - first;
    if (up > 0 && position.x + up <= 0xFFFF && position.y + up <= 0xFFFF)
        position = Position(position.x + up, position.y + up, static_cast<uint8_t>(first));
    const int maxZ = g_gameConfig.getMapMaxZ();
    for (int z = position.z; z <= m_floorMax && z <= maxZ; ++z) {
        const TilePtr& tile = g_map.getTile(position);
        // On the camera's floor an existing tile is enough; on the other floors it must also be
        // clickable, so the walk passes on through tiles that are not.
        if (tile && (position.z == m_lastCameraPosition.z || tile->isClickable()))
            return tile;
        // One more step down would make a coordinate negative.
        if (position.x < 1 || position.y < 1)
            break;
        position = Position(position.x - 1, position.y - 1, static_cast<uint8_t>(position.z + 1));
    }
    return nullptr;
}

// Expects the former tile to be cleared already: m_highlightedTile is overwritten here, and a tile
// still selected would keep its highlight. With the modifier held the tile is searched through the
// floors and selected without a filter; otherwise it is the one exactly at the position.
void MapView::updateHighlightedTile(const Position& position)
{
    if (!m_drawHighlightTarget)
        return;
    m_highlightedTile = m_modifierHeld ? getClickableTile(position) : g_map.getTile(position);
    if (m_highlightedTile)
        m_highlightedTile->select(m_modifierHeld ? TileSelectType::NO_FILTER : TileSelectType::FILTERED);
}

// Unselects before dropping the pointer, since m_highlightedTile is how the view finds the tile
// again.
void MapView::clearHighlightedTile()
{
    if (!m_highlightedTile)
        return;
    m_highlightedTile->unselect();
    m_highlightedTile.reset();
}

// Collects cursor names from the most to the least specific and returns the first one the cursor
// table has. An empty result tells updateCursor to use the default.
std::string MapView::chooseCursor(const Position& position) const
{
    if (!m_cursorAnimations)
        return {};
    const TilePtr tile = getClickableTile(position);
    if (!tile)
        return {};
    std::vector<std::string> names;
    if (const CreaturePtr creature = tile->getTopCreature()) {
        if (creature->isMonster())
            names.emplace_back("attack");
        else if (creature->isNpc())
            names.emplace_back("talk");
    }
    if (const ThingPtr use = tile->getTopUseThing()) {
        // Containers and corpses are tested before plain usable things, so an object that is both
        // gets the container or quick-loot cursor.
        if (use->isContainer() || use->isLyingCorpse())
            names.emplace_back(use->isLyingCorpse() && gameFeature(kFeatureQuickLoot) ? "quicklootcursor"
                                                                                        : "containercursor");
        else if (use->isUsable())
            names.emplace_back("pointinghand");
    }
    if (tile->isWalkable(false))
        names.emplace_back("walk");
    // A missing cursor gives way to the next candidate: for a monster on a walkable tile, "walk"
    // is used when the table has no "attack".
    for (const std::string& name : names)
        if (g_mouse.getCursorId(name) >= 0)
            return name;
    return {};
}

// The highlight follows the pointer even while another part of the client has changed the cursor;
// just the cursor itself is then left alone.
void MapView::updateCursor(const Position& position)
{
    clearHighlightedTile();
    updateHighlightedTile(position);
    if (g_mouse.isCursorChanged())
        return;
    std::string name = chooseCursor(position);
    if (name.empty())
        name = "default";
    m_lastCursor = name;
    // chooseCursor has already looked its name up, so this fallback serves a table without
    // "default".
    if (!showCursor(name.c_str()))
        g_mouse.backend().restoreMouseCursor();
}

void MapView::updateModifierHeld(bool held)
{
    if (held == m_modifierHeld)
        return;
    // Stored before the update, because updateHighlightedTile reads it to pick the tile and the
    // selection type. The pointer has not moved, so its last position is used again.
    m_modifierHeld = held;
    updateCursor(m_mousePosition);
}

// Puts the default cursor back without touching the highlighted tile.
void MapView::resetCursor()
{
    if (!m_cursorAnimations || g_mouse.isCursorChanged())
        return;
    m_lastCursor = "default";
    if (!showCursor("default"))
        g_mouse.backend().restoreMouseCursor();
}

// ---- Spectators ----

std::vector<CreaturePtr> MapView::getSpectators(bool multiFloor)
{
    const AwareRange& r = m_clippedViewRange;
    return g_map.getSpectatorsInRangeEx(m_cameraPosition, multiFloor, r.left, r.right, r.top, r.bottom);
}

// Trims the clipped range by one tile at the left and top and two at the right and bottom. Ranges
// of 9, 10, 7 and 8 (left, right, top, bottom) become 8, 8, 6 and 6, equal on both sides of the
// camera; small ranges stop at 0.
std::vector<CreaturePtr> MapView::getSightSpectators(bool multiFloor)
{
    const AwareRange& r = m_clippedViewRange;
    return g_map.getSpectatorsInRangeEx(m_cameraPosition, multiFloor, std::max(0, r.left - 1), std::max(0, r.right - 2),
                                        std::max(0, r.top - 1), std::max(0, r.bottom - 2));
}

// Uses the same margins as getSightSpectators, so the two must change together. It accepts the
// camera's floor alone: with left 9, right 10 and camera x 1000, x may run from 992 to 1008.
bool MapView::isInRange(const Position& position) const
{
    const AwareRange& r = m_clippedViewRange;
    const Position& c = m_cameraPosition;
    return position.z == c.z && position.x >= c.x - std::max(0, r.left - 1) &&
           position.x <= c.x + std::max(0, r.right - 2) && position.y >= c.y - std::max(0, r.top - 1) &&
           position.y <= c.y + std::max(0, r.bottom - 2);
}

// ---- Map shader ----

void MapView::setShader(const std::string& name, float fadeIn, float fadeOut)
{
    const PainterShaderProgramPtr shader = name.empty() ? nullptr : g_shaders.getShader(name);
    // Asking again for the current shader must not restart its fade.
    if (shader == getShader())
        return;
    // The camera belongs to the logic thread: read here, not by the task.
    const Position camera = getCameraPosition();
    const float in = sanitizeSeconds(fadeIn);
    const float out = sanitizeSeconds(fadeOut);
    // The task holds a shared pointer, which keeps the view alive until it has run.
    const auto self = std::static_pointer_cast<MapView>(shared_from_this());
    stdext::runOnGlThread([self, shader, in, out, camera] { self->applyShader(shader, in, out, camera); });
}

// Either switches at once or leaves the new shader waiting in nextShader for advanceShaderFade.
// With no shader in place there is nothing to fade out, so the switch is immediate, and a fade-in
// can still follow.
void MapView::applyShader(const PainterShaderProgramPtr& shader, float fadeIn, float fadeOut, const Position& camera)
{
    std::lock_guard guard(m_shaderLock);
    ShaderState& s = m_shaderState;
    if (fadeOut <= 0.0f || !s.shader) {
        s.shader = shader;
        s.nextShader = nullptr;
        s.switchDone = true;
    } else {
        s.nextShader = shader;
        s.switchDone = false;
    }
    s.fadeStart = g_clock.millis();
    s.fadeIn = fadeIn;
    s.fadeOut = fadeOut;
    if (shader)
        s.startPosition = camera;
}

// Returns the map's opacity for this frame and makes the pending switch when the fade-out ends.
// With a fade-out of 2 seconds, 1000 ms after the start gives 1 - 1 / 2 = 0.5; the switch comes on
// the first frame past 2000 ms.
float MapView::advanceShaderFade(int64_t nowMillis)
{
    std::lock_guard guard(m_shaderLock);
    ShaderState& s = m_shaderState;
    float opacity = 1.0f;
    if (!s.switchDone && s.fadeOut > 0.0f) {
        opacity = 1.0f - static_cast<float>(nowMillis - s.fadeStart) / 1000.0f / s.fadeOut;
        if (opacity < 0.0f) {
            s.shader = s.nextShader;
            s.nextShader = nullptr;
            s.switchDone = true;
            // Restarting the clock makes the fade-in below begin at 0 in this same call.
            s.fadeStart = nowMillis;
        }
    }
    // Skipped when the new shader is null, so after a fade-out to no shader the map returns to
    // full opacity on the next frame.
    if (s.switchDone && s.shader && s.fadeIn > 0.0f)
        opacity = std::min(static_cast<float>(nowMillis - s.fadeStart) / 1000.0f / s.fadeIn, 1.0f);
    // Right after a switch without fade-in the fade-out value is below 0.
    return std::clamp(opacity, 0.0f, 1.0f);
}

// Installs hooks around the drawing of the pool's frame buffer: the one before sets shader,
// uniforms and opacity, the one after takes them off again.
void MapView::registerEvents()
{
    DrawPool* pool = g_drawPool.getCurrentPool();
    if (!pool)
        return;
    struct Frame
    {
        Position camera;
        Rect src;
        Size frameBuffer;
        Size draw;
        Point centre;
        int tileSize;
        float zoom;
    };
    // Everything the hooks read of the view is taken now, on the logic thread.
    const Frame frame{m_cameraPosition, m_srcRect, m_frameBufferRect.size(), m_drawDimension,
                      m_virtualCenterOffset, m_tileSize, m_scaleFactor};
    const auto self = std::static_pointer_cast<MapView>(shared_from_this());
    pool->addAction([pool, self, frame] {
        const FrameBufferPtr& frameBuffer = pool->getPoolFrameBuffer();
        if (!frameBuffer)
            return;
        auto before = [self, frame] {
            // Must come before the state is copied, so that a switch made in this frame already
            // draws with the new shader.
            const float opacity = self->advanceShaderFade(g_clock.millis());
            const ShaderState state = self->getShaderState();
            // Uniforms go to the bound program, so a failed bind skips them; the sizes are
            // divisors below.
            if (state.shader && frame.frameBuffer.width() > 0 && frame.frameBuffer.height() > 0 && state.shader->bind()) {
                const auto& s = state.shader;
                const float fw = static_cast<float>(frame.frameBuffer.width());
                const float fh = static_cast<float>(frame.frameBuffer.height());
                const Point centre = frame.src.center();
                // The y axis is turned over, as the shader counts from the bottom: a centre at y
                // 120 in a buffer 480 high gives 0.75.
                s->setUniformValue(s->getUniformLocation("u_MapCenterCoord"), centre.x / fw, 1.0f - centre.y / fh);
                // Both axes are divided by the height, so a tile measures the same along x and y.
                s->setUniformValue(s->getUniformLocation("u_MapGlobalCoord"),
                                   (frame.camera.x - frame.draw.width() / 2) * frame.tileSize / fh,
                                   (frame.draw.height() / 2 - frame.camera.y) * frame.tileSize / fh);
                s->setUniformValue(s->getUniformLocation("u_MapZoom"), frame.zoom);
                const Position& start = state.startPosition;
                // Cancels the one-tile shift between floors: going up one floor while x and y each
                // grow by 1 leaves the offset at 0. Three tiles east on the same floor, with
                // 32-pixel tiles, a width of 480 and no centre offset, give 32 * 3 / 480 = 0.2.
                const int dz = int{frame.camera.z} - int{start.z};
                s->setUniformValue(s->getUniformLocation("u_WalkOffset"),
                                   frame.tileSize * static_cast<float>(frame.centre.x + dz + frame.camera.x - start.x) / fw,
                                   -static_cast<float>(frame.camera.y + frame.centre.y + dz - start.y) * frame.tileSize / fh);
                g_painter->setShaderProgram(s);
            }
            // Set even without a shader, since the fade value applies to the map itself.
            g_painter->setOpacity(opacity);
        };
        // Resets the painter, or later draws would inherit the map's shader and opacity.
        auto after = [] {
            g_painter->setShaderProgram(nullptr);
            g_painter->setOpacity(1.0f);
        };
        frameBuffer->setDrawHooks(std::move(before), std::move(after));
    });
}

// Returns a copy taken under the lock, so the caller can read shader and start position together
// while applyShader may replace them.
MapView::ShaderState MapView::getShaderState() const
{
    std::lock_guard guard(m_shaderLock);
    return m_shaderState;
}
