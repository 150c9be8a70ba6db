// The widget's image: its properties and style keys, the source loading, and the drawing with
// clip, fixed ratio, tiling and nine-slice borders, cached per screen rectangle.
#include <algorithm>
#include <cstdint>
#include <limits>
#include <string_view>

#include <absl/strings/escaping.h>

#include "core/clock.h"
#include "core/exception.h"
#include "core/logger.h"
#include "core/stringutils.h"
#include "graphics/animatedtexture.h"
#include "graphics/drawpoolmanager.h"
#include "graphics/texturemanager.h"
#include "markup/qxmlnode.h"
#include "ui/uistylekeyplan.h"
#include "ui/uiwidget.h"

namespace {

// A script or a style may give any size at any offset: a far edge that no int holds is clamped by
// the rectangle, and said so.
void warnUnlessFits(std::string_view setter, int edge, int extent)
{
    // Worked out in 64 bits because the sum itself may pass the int range. Edges are inclusive,
    // hence the minus one: from 2147483647 an extent of 1 still fits, while an extent of 2 ends at
    // 2147483648 and is reported. It only warns; the calling setter still applies the size.
    const int64_t far = int64_t{edge} + extent - 1;
    if (far < std::numeric_limits<int>::min() || far > std::numeric_limits<int>::max())
        g_logger.warning("{}: an extent of {} from {} does not fit a coordinate and is clamped", setter, extent, edge);
}

int clampedCoordinate(int64_t value)
{
    // Clamping comes before the cast, so the narrowing to int cannot change the value.
    return static_cast<int>(std::clamp<int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

} // namespace

// Loads the texture from a path or from inline base64 data, then gives the widget the texture's
// size where it has none of its own or resizes automatically. An empty source removes the image
// and leaves the rectangle alone.
void UIWidget::setImageSource(const std::string& source, bool base64)
{
    // Dropped before anything can return or throw, so no path leaves coordinates cut for the
    // former texture.
    forgetCachedImage();
    if (source.empty()) {
        m_imageTexture.reset();
        m_imageSource.clear();
        return;
    }
    if (base64) {
        // Inline PNG or APNG data: decoded as it is, never cached, and the source text stays as it was.
        std::string bytes;
        // A failed decode throws before m_imageTexture is assigned, so the widget keeps the image
        // it had.
        if (!absl::Base64Unescape(source, &bytes))
            throw stdext::exception("invalid base64 image data");
        m_imageTexture = g_textures.loadTexture(bytes);
    } else {
        // Stored before the load, so the source stays readable even when no texture comes back.
        m_imageSource = source;
        m_imageTexture = g_textures.getTexture(source, isImageSmooth());
    }
    if (!m_imageTexture)
        return;
    // A private animation starts over; the texture's shared one runs on as the other widgets see it.
    if (m_imageTexture->isAnimatedTexture() && hasFlag(FlagImageIndividualAnimation)) {
        // drawImage passes both values to the animated texture to pick this widget's frame, so
        // they are reset together.
        m_imageAnimationTimer = g_clock.millis();
        m_imageAnimationFrame = 0;
    }
    // A widget that already has a valid rectangle keeps it, unless it resizes with its image.
    if (m_rect.isValid() && !isImageAutoResize())
        return;
    const Rect& rect = m_rect;
    // Each side is decided separately. With a 64x32 texture, a widget 100 wide and 0 high becomes
    // 100x32; with auto resize it becomes 64x32 whatever it was.
    const int width = rect.width() <= 0 || isImageAutoResize() ? m_imageTexture->getWidth() : rect.width();
    const int height = rect.height() <= 0 || isImageAutoResize() ? m_imageTexture->getHeight() : rect.height();
    setRect(Rect(rect.topLeft(), Size(width, height)));
}

// Takes a ready texture and clears the source, which would otherwise name an image no longer
// shown. Unlike setImageSource it leaves the widget's rectangle alone. A null texture is accepted:
// drawImage then draws nothing.
void UIWidget::setImageTexture(const TexturePtr& texture)
{
    forgetCachedImage();
    m_imageSource.clear();
    m_imageTexture = texture;
    repaint();
}

void UIWidget::setImageOffsetX(int x)
{
    // The offset is kept as the corner of m_imageRect, which drawImage adds to the corner of the
    // screen rectangle.
    m_imageRect.setLeft(x);
    forgetCachedImage();
    repaint();
}

void UIWidget::setImageOffsetY(int y)
{
    m_imageRect.setTop(y);
    forgetCachedImage();
    repaint();
}

// Moves the image rectangle without resizing it: one that spans 10 to 19 horizontally ends at 59
// after an offset of 50. The differences are taken in 64 bits, since two far-apart edges could
// overflow an int.
void UIWidget::setImageOffset(const Point& offset)
{
    // The far edges move with the corner, clamped like the sizes.
    m_imageRect = Rect::fromCoords(offset.x, offset.y,
                                   clampedCoordinate(int64_t{m_imageRect.right()} - m_imageRect.left() + offset.x),
                                   clampedCoordinate(int64_t{m_imageRect.bottom()} - m_imageRect.top() + offset.y));
    forgetCachedImage();
    repaint();
}

void UIWidget::setImageWidth(int width)
{
    // The check reads the current left edge, so the same width may pass or warn depending on the
    // offset set before it.
    warnUnlessFits("setImageWidth", m_imageRect.left(), width);
    m_imageRect.setWidth(width);
    forgetCachedImage();
    repaint();
}

void UIWidget::setImageHeight(int height)
{
    warnUnlessFits("setImageHeight", m_imageRect.top(), height);
    m_imageRect.setHeight(height);
    forgetCachedImage();
    repaint();
}

void UIWidget::setImageSize(const Size& size)
{
    // The axes are checked one by one, so a single call may log two warnings.
    warnUnlessFits("setImageSize", m_imageRect.left(), size.width());
    warnUnlessFits("setImageSize", m_imageRect.top(), size.height());
    m_imageRect.setSize(size);
    forgetCachedImage();
    repaint();
}

// The rectangle is relative to the top left corner of the drawn area, not to the screen. If it is
// not valid, drawImage uses only its corner, as an offset, and keeps the widget's own size.
void UIWidget::setImageRect(const Rect& rect)
{
    m_imageRect = rect;
    forgetCachedImage();
    repaint();
}

// The clip is in texture pixels. One that is not valid means the whole texture.
void UIWidget::setImageClip(const Rect& clip)
{
    m_imageClipRect = clip;
    forgetCachedImage();
    repaint();
}

void UIWidget::setImageColor(const Color& color)
{
    // The colour is handed over with the buffer at each draw and is not part of the coordinates.
    m_imageColor = color;
    forgetCachedImage();
    repaint();
}

void UIWidget::setImageFixedRatio(bool fixedRatio)
{
    setFlag(FlagImageFixedRatio, fixedRatio);
    forgetCachedImage();
    repaint();
}

void UIWidget::setImageRepeated(bool repeated)
{
    // Matters only without borders, because the nine-slice pieces are tiled in any case.
    setFlag(FlagImageRepeated, repeated);
    forgetCachedImage();
    repaint();
}

// Like the other border setters, this switches on nine-slice drawing whatever the value. A border
// of 0 also sets the flag; its strip is then empty and adds nothing.
void UIWidget::setImageBorderTop(int border)
{
    m_imageBorder.top = border;
    setFlag(FlagImageBordered, true);
    forgetCachedImage();
    repaint();
}

void UIWidget::setImageBorderRight(int border)
{
    m_imageBorder.right = border;
    setFlag(FlagImageBordered, true);
    forgetCachedImage();
    repaint();
}

void UIWidget::setImageBorderBottom(int border)
{
    m_imageBorder.bottom = border;
    setFlag(FlagImageBordered, true);
    forgetCachedImage();
    repaint();
}

void UIWidget::setImageBorderLeft(int border)
{
    m_imageBorder.left = border;
    setFlag(FlagImageBordered, true);
    forgetCachedImage();
    repaint();
}

void UIWidget::setImageBorder(int border)
{
    // Replaces all four sides. Style keys are applied in node order, so an "image-border" that
    // follows "image-border-left" overwrites it, while one that precedes it is refined by it.
    m_imageBorder = {border, border, border, border};
    setFlag(FlagImageBordered, true);
    forgetCachedImage();
    repaint();
}

int UIWidget::getImageTextureWidth() const { return m_imageTexture ? m_imageTexture->getWidth() : 0; }

int UIWidget::getImageTextureHeight() const { return m_imageTexture ? m_imageTexture->getHeight() : 0; }

// Applies the image keys of a style node in two passes. Apart from smoothness, keys take effect in
// the order of the children, so a later key wins over an earlier one for the same property.
void UIWidget::parseImageStyle(const QXMLNodePtr& styleNode)
{
    // The plan is only a shortcut: without one, the node is walked in full.
    if (const UIStyleKeyPlan* plan = keyPlanFor(styleNode); plan && !plan->hasImageKeys)
        return;
    // Smoothness first, so an "image-source" of the same node already loads with it. No script runs
    // in this pass, so it reads the children in place.
    for (const QXMLNodePtr& node : styleNode->allChildren())
        if (!node->isNull() && std::string_view(node->tag()) == "image-smooth")
            setImageSmooth(node->value<bool>());

    // The setters may raise script events: the walk goes by position and holds the node it applies.
    // Keys for the other parsers are passed by on their prefix.
    const QXMLNodeList& all = styleNode->allChildren();
    for (size_t i = 0; i < all.size(); ++i) {
        // "image-smooth" passes this test too but matches no branch below, so it is not applied a
        // second time.
        if (all[i]->isNull() || !std::string_view(all[i]->tag()).starts_with("image-"))
            continue;
        const QXMLNodePtr node = all[i];
        const std::string_view tag = node->tag();
        if (tag == "image-source") {
            // A value without a colon is the source itself. With one, the second part is the
            // source, and "base64" is the only prefix acted on; any other is dropped.
            const std::vector<std::string> items = stdext::splitString(node->value(), ":");
            std::string source = items.empty() ? "none" : items.size() >= 2 ? items[1] : items[0];
            const bool base64 = items.size() >= 2 && items[0] == "base64";
            // Tested before the base64 case, so "base64:none" also removes the image instead of
            // being decoded. Inline data further down skips the path resolving, which is meant for
            // file names.
            if (source.empty() || source == "none")
                setImageSource({}, base64);
            else if (base64)
                setImageSource(source, true);
            else
                setImageSource(stdext::resolvePath(source, node->source()), false);
        } else if (tag == "image-offset-x")
            setImageOffsetX(node->value<int>());
        else if (tag == "image-offset-y")
            setImageOffsetY(node->value<int>());
        else if (tag == "image-offset")
            setImageOffset(node->value<Point>());
        else if (tag == "image-width")
            setImageWidth(node->value<int>());
        else if (tag == "image-height")
            setImageHeight(node->value<int>());
        else if (tag == "image-size")
            setImageSize(node->value<Size>());
        else if (tag == "image-rect")
            setImageRect(node->value<Rect>());
        else if (tag == "image-clip")
            setImageClip(node->value<Rect>());
        else if (tag == "image-fixed-ratio")
            setImageFixedRatio(node->value<bool>());
        else if (tag == "image-repeated")
            setImageRepeated(node->value<bool>());
        else if (tag == "image-color")
            setImageColor(node->value<Color>());
        else if (tag == "image-border-top")
            setImageBorderTop(node->value<int>());
        else if (tag == "image-border-right")
            setImageBorderRight(node->value<int>());
        else if (tag == "image-border-bottom")
            setImageBorderBottom(node->value<int>());
        else if (tag == "image-border-left")
            setImageBorderLeft(node->value<int>());
        else if (tag == "image-border")
            setImageBorder(node->value<int>());
        else if (tag == "image-auto-resize")
            setImageAutoResize(node->value<bool>());
        else if (tag == "image-individual-animation")
            setImageIndividualAnimation(node->value<bool>());
    }
}

namespace {

// One destination cell tiled with its source cell; empty cells add nothing.
void addTiled(CoordsBuffer& coords, const Rect& dest, const Rect& src)
{
    if (dest.isValid() && src.isValid())
        coords.addRepeatedRects(dest, src);
}

// The centred part of the whole texture that has the destination's aspect ratio.
Rect fixedRatioCrop(const Size& texture, const Size& dest)
{
    const int tw = texture.width();
    const int th = texture.height();
    int cw = tw;
    int ch = th;
    // Guards the divisions below. A destination with a zero side gets the whole texture.
    if (dest.width() != 0 && dest.height() != 0) {
        // Keeps the full height first and computes the matching width. A 100x50 texture for a
        // 50x50 destination gives 50x50, starting at (25, 0).
        cw = th * dest.width() / dest.height();
        // The width does not suffice, so it is kept whole and the height is cut. The same texture
        // for a 200x50 destination would need a width of 200, so the crop becomes 100x25, starting
        // at (0, 12).
        if (cw > tw) {
            cw = tw;
            ch = tw * dest.height() / dest.width();
        }
    }
    Point start;
    // At most one axis is cropped, so only that one needs centring.
    if (th > ch)
        start = Point(0, (th - ch) / 2);
    else if (tw > cw)
        start = Point((tw - cw) / 2, 0);
    return {start, Size(cw, ch)};
}

} // namespace

// Rebuilds the coordinates only when the screen rectangle, the atlas placement or an image
// property has changed; otherwise the buffer of the previous draw is submitted again. A setter
// that affects the geometry must therefore call forgetCachedImage.
void UIWidget::drawImage(const Rect& screenCoords)
{
    if (!m_imageTexture || !screenCoords.isValid())
        return;

    // Stays null, with a zero offset, when the pool has no atlas or the texture has no ready place
    // in it; the coordinates then refer to the texture itself.
    const void* atlas = nullptr;
    Point atlasOffset;
    if (const DrawPool* pool = g_drawPool.getCurrentPool(); pool && pool->getAtlas()) {
        DrawPoolAtlas::Placement placement;
        if (pool->getAtlas()->getReadyPlacement(*m_imageTexture, placement)) {
            atlas = placement.layerTexture;
            atlasOffset = placement.offset;
        }
    }
    // The cached coordinates include the atlas offset, so they would read the wrong pixels once
    // the texture enters, leaves or moves within an atlas. This must precede the screen rectangle
    // test, which triggers the rebuild.
    if (atlas != m_imageCachedAtlas || atlasOffset != m_imageCachedAtlasOffset) {
        m_imageCachedAtlas = atlas;
        m_imageCachedAtlasOffset = atlasOffset;
        forgetCachedImage();
    }

    if (screenCoords != m_imageCachedScreenCoords) {
        m_imageCachedScreenCoords = screenCoords;
        CoordsBuffer& coords = *m_imageCoordsBuffer;
        coords.clear();

        // Without a valid image rectangle this is final: the widget's size, shifted by the offset.
        Rect dest = screenCoords.translated(m_imageRect.topLeft());
        if (m_imageRect.isValid()) {
            // The far edges are measured from the screen corner as well. With the screen at 100
            // and an image rectangle from 10 to 29, the destination runs from 110 to 129.
            dest.setRight(screenCoords.left() + m_imageRect.right());
            dest.setBottom(screenCoords.top() + m_imageRect.bottom());
        }
        const Rect whole(0, 0, m_imageTexture->getWidth(), m_imageTexture->getHeight());
        Rect src = m_imageClipRect.isValid() ? m_imageClipRect : whole;
        const bool tiled = isImageBordered() || isImageRepeated();

        if (isImageBordered()) {
            // These names bind by position, so they depend on the order in which the border's
            // members are declared.
            const auto [t, r, b, l] = m_imageBorder;
            // Four cut lines make three columns, each ending one pixel before the next line. For a
            // destination from 0 to 99 with l = 10 and r = 20 the lines are 0, 10, 80 and 100,
            // giving columns 0-9, 10-79 and 80-99.
            const int dxs[4] = {dest.left(), dest.left() + l, dest.right() - r + 1, dest.right() + 1};
            const int dys[4] = {dest.top(), dest.top() + t, dest.bottom() - b + 1, dest.bottom() + 1};
            // The source is cut by the same border widths, so corners match their destination in
            // size while edges and centre repeat to fill theirs.
            const int sxs[4] = {src.left(), src.left() + l, src.right() - r + 1, src.right() + 1};
            const int sys[4] = {src.top(), src.top() + t, src.bottom() - b + 1, src.bottom() + 1};
            const auto piece = [&](int column, int row) {
                // Borders that use up the whole width leave an empty piece: 10 pixels with l = r =
                // 5 give a centre from 5 to 4, which addTiled skips.
                const Rect d = Rect::fromCoords(dxs[column], dys[row], dxs[column + 1] - 1, dys[row + 1] - 1);
                Rect s = Rect::fromCoords(sxs[column], sys[row], sxs[column + 1] - 1, sys[row + 1] - 1);
                addTiled(coords, d, s.translated(atlasOffset));
            };
            // Centre first, then the corners and edges around it.
            piece(1, 1);
            piece(0, 0);
            piece(1, 0);
            piece(2, 0);
            piece(0, 1);
            piece(2, 1);
            piece(0, 2);
            piece(1, 2);
            piece(2, 2);
        } else {
            // The crop is taken from the whole texture and replaces the clip rectangle. Bordered
            // images do not come this way, so the fixed ratio has no effect on them.
            if (isImageFixedRatio())
                src = fixedRatioCrop(whole.size(), dest.size());
            // Shifted last, because the clip and the crop are both relative to the texture's own
            // corner.
            src.translate(atlasOffset);
            if (tiled)
                addTiled(coords, dest, src);
            else if (src.isValid())
                coords.addRect(dest, src);
            else
                coords.addRect(dest);
        }
    }

    // A local pointer, so that swapping in a single frame leaves m_imageTexture holding the
    // animation.
    TexturePtr texture = m_imageTexture;
    if (texture->isAnimatedTexture() && hasFlag(FlagImageIndividualAnimation))
        texture = std::static_pointer_cast<AnimatedTexture>(texture)->get(m_imageAnimationFrame, m_imageAnimationTimer);
    // The order applies to this one buffer and is reset after it, so later draws are not affected.
    g_drawPool.setDrawOrder(static_cast<DrawOrder>(m_imageDrawOrder));
    g_drawPool.addTexturedCoordsBuffer(texture, m_imageCoordsBuffer, m_imageColor);
    g_drawPool.resetDrawOrder();
}
