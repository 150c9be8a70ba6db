// The light map: one RGBA cell per tile lit by the sources that reach it, handed to the main thread
// through two pixel buffers and drawn there as a smooth, multiplied overlay.
#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>

#include "client/view/lightview.h"
#include "graphics/coordsbuffer.h"
#include "graphics/image.h"
#include "graphics/painter.h"
#include "graphics/texture.h"

namespace {

// Turns the light sources of a frame into one pixel per tile and draws those pixels over the map.
// The preparing thread runs beginFrame, adds sources and blocks cells in turn, and then
// computeLightMap fills m_pixels[0] and swaps it with m_pixels[1] under m_readyLock. On the main
// thread draw fetches the result through takeReadyPixels and uploads it. Each entry of m_tiles is
// the index of the first source that may light the cell, so the order of adding and blocking
// matters. A map computed before the last one was fetched replaces it.
constexpr int kCubeLast = 215;
// Fixed in single precision, as the light fall-off was tuned with it.
constexpr float kFalloff = 0.2f;
constexpr double kMinimumStrength = 0.01;

struct CubeChannels
{
    double r = 0;
    double g = 0;
    double b = 0;
};

CubeChannels cubeChannels(uint8_t index)
{
    // Index 0 and anything above 215 give black, so such a source adds nothing to a cell.
    if (index == 0 || index > kCubeLast)
        return {};
    // Three base-6 digits, each in steps of 51. Index 100 has the digits 2, 4 and 4, which gives
    // 102, 204 and 204 of 255, or 0.4, 0.8 and 0.8.
    return {((index / 36) % 6) * 51 / 255.0, ((index / 6) % 6) * 51 / 255.0, (index % 6) * 51 / 255.0};
}

} // namespace

void LightView::beginFrame()
{
    m_sources.clear();
    std::fill(m_tiles.begin(), m_tiles.end(), 0);
}

void LightView::blockCell(int column, int row)
{
    // Checked apart: a column left of the map must not land on the row above.
    if (column < 0 || row < 0 || column >= m_mapSize.width() || row >= m_mapSize.height())
        return;
    const size_t index = static_cast<size_t>(row) * static_cast<size_t>(m_mapSize.width()) + static_cast<size_t>(column);
    // After three sources the cell stores 3: sources 0 to 2 are skipped there, while a fourth one
    // still lights it.
    if (index < m_tiles.size())
        m_tiles[index] = m_sources.size();
}

void LightView::computeLightMap()
{
    const int columns = m_mapSize.width();
    const int rows = m_mapSize.height();
    const int t = m_tileSize;
    std::vector<uint8_t>& pixels = m_pixels[0];
    // The loops below index both vectors unchecked, so their sizes must match the map exactly.
    // Returning here also leaves any waiting pixels as they are.
    if (columns <= 0 || rows <= 0 || t <= 0 || pixels.size() != static_cast<size_t>(columns) * rows * 4 ||
        m_tiles.size() != static_cast<size_t>(columns) * rows)
        return;

    const int half = t / 2;
    const int baseR = m_globalLight.r();
    const int baseG = m_globalLight.g();
    const int baseB = m_globalLight.b();
    for (int j = 0; j < rows; ++j) {
        for (int k = 0; k < columns; ++k) {
            const size_t cell = static_cast<size_t>(j) * columns + k;
            const int64_t cx = int64_t{k} * t + half;
            const int64_t cy = int64_t{j} * t + half;
            int r = baseR;
            int g = baseG;
            int b = baseB;
            for (size_t s = m_tiles[cell]; s < m_sources.size(); ++s) {
                const LightSource& source = m_sources[s];
                const int64_t dx = cx - source.x;
                const int64_t dy = cy - source.y;
                const int64_t distance = dx * dx + dy * dy;
                // 64-bit: intensity² × t² overflows 32 bits for large tiles.
                const int64_t reach = int64_t{source.intensity} * source.intensity * t * t;
                // Both sides are squares, which spares the root for sources out of reach.
                // Intensity 5 with 32-pixel tiles reaches 160 pixels, so the limit is 25600.
                if (distance > reach)
                    continue;
                // Strength drops by 0.2 per tile of distance: intensity 5 seen from two tiles away
                // gives 1.0 - 0.4 = 0.6.
                double strength = static_cast<float>(double{kFalloff} * source.intensity -
                                                     std::sqrt(static_cast<double>(distance)) / t * double{kFalloff});
                if (strength < kMinimumStrength)
                    continue;
                // Intensity 10 would give 2.0 at its centre; the cap keeps it at full strength up
                // to five tiles out.
                strength = std::min(strength, 1.0);
                const CubeChannels c = cubeChannels(source.color);
                // The brightest source wins per channel instead of a sum, so overlapping lights do
                // not add up and the ambient colour is the lower bound.
                r = std::max(r, static_cast<int>(c.r * strength * 255));
                g = std::max(g, static_cast<int>(c.g * strength * 255));
                b = std::max(b, static_cast<int>(c.b * strength * 255));
            }
            uint8_t* pixel = &pixels[cell * 4];
            pixel[0] = static_cast<uint8_t>(std::min(r, 255));
            pixel[1] = static_cast<uint8_t>(std::min(g, 255));
            pixel[2] = static_cast<uint8_t>(std::min(b, 255));
            pixel[3] = 255;
        }
    }
    std::lock_guard guard(m_readyLock);
    // The buffer that comes back may hold an older map; that does no harm, since the next
    // computation writes every cell.
    std::swap(m_pixels[0], m_pixels[1]);
    m_readySize = m_mapSize;
    m_readyTileSize = m_tileSize;
    m_pixelsReady = true;
}

bool LightView::takeReadyPixels(std::vector<uint8_t>& pixels, Size& size, uint16_t& tileSize)
{
    std::lock_guard guard(m_readyLock);
    if (!m_pixelsReady)
        return false;
    // Copied, not moved: this buffer returns to computeLightMap at a later swap and must still
    // have its full size to pass the check there.
    pixels = m_pixels[1];
    size = m_readySize;
    tileSize = m_readyTileSize;
    m_pixelsReady = false;
    return true;
}

void LightView::draw(const Rect& dest, const Rect& src)
{
    std::vector<uint8_t> pixels;
    Size size;
    uint16_t tileSize = 0;
    if (takeReadyPixels(pixels, size, tileSize) && size.width() > 0 && size.height() > 0) {
        m_drawTileSize = tileSize;
        auto image = std::make_shared<Image>(size, 4, std::move(pixels));
        TexturePtr texture = getLightTexture();
        if (!texture || texture->getSize() != size || texture->getId() == 0) {
            texture = std::make_shared<Texture>(image);
            texture->create();
            texture->setSmooth(true);
            setLightTexture(texture);
        } else {
            glBindTexture(GL_TEXTURE_2D, texture->getId());
            texture->uploadPixels(image);
        }
        // An empty rectangle never equals the non-empty dest required below, so the coordinates
        // are rebuilt even when only the tile size changed.
        m_drawDest = Rect();
    }
    const TexturePtr texture = getLightTexture();
    // An empty source shows no part of the map.
    if (!texture || !g_painter || src.isEmpty() || dest.isEmpty())
        return;
    const Size cells = texture->getSize();
    if (cells.width() <= 0 || cells.height() <= 0 || m_drawTileSize == 0)
        return;
    if (!m_coords || dest != m_drawDest || src != m_drawSrc) {
        m_drawDest = dest;
        m_drawSrc = src;
        // The source rectangle in cells of the tile size the pixels were computed for.
        const auto t = static_cast<float>(m_drawTileSize);
        m_coords = std::make_shared<CoordsBuffer>();
        const float x = src.left() / t;
        const float y = src.top() / t;
        // The second corner is inclusive, hence the - 1: a source 480 pixels wide at tile size 32
        // covers 15 cells and ends at x + 14.
        m_coords->addRect(RectF(static_cast<float>(dest.left()), static_cast<float>(dest.top()),
                                static_cast<float>(dest.width()), static_cast<float>(dest.height())),
                          RectF(TPoint<float>(x, y), TPoint<float>(x + src.width() / t - 1, y + src.height() / t - 1)));
    }
    // Multiplying leaves the map as it is under white cells and darkens it towards black under
    // dark ones.
    g_painter->setCompositionMode(Painter::CompositionMode_Multiply);
    g_painter->setColor(Color::white);
    g_painter->setTexture(texture);
    g_painter->drawCoords(*m_coords, Painter::Triangles);
}
