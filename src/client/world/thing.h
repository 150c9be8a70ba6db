// The base of every object that stands on a tile or in a container (items, effects, missiles,
// creatures): client id, position, stack place, sprite patterns, shader, mark and highlight colours,
// the animated scale and the drawable and animate switches, and the type questions all of them share.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "client/light.h"
#include "client/world/attachableobject.h"
#include "client/world/position.h"
#include "core/color.h"
#include "core/point.h"

class Container;
class LightView;
class ThingType;
class Tile;
struct MarketData;
struct NPCData;

class Thing;
using ThingPtr = std::shared_ptr<Thing>;

// Changed on the logic thread. Drawing reads it on pool workers too: the colour getters therefore
// compute their pulsing copy and never write the stored colour.
class Thing : public AttachableObject
{
public:
    // Client versions up to this one stack splashes with the ground.
    static constexpr uint16_t kLastSplashOnGroundVersion = 800;
    // Places that are not map tiles have this x; containers mark y with this bit.
    static constexpr int32_t kNotOnMapX = 0xFFFF;
    static constexpr int32_t kContainerBit = 0x40;

    Thing();
    ~Thing() override = default;

    LuaObjectPtr asLuaObject() override { return shared_from_this(); }
    bool isTile() override { return false; }
    bool isThing() override { return true; }

    // With drawThings off only lights are added.
    virtual void draw(const Point& /*dest*/, bool /*drawThings*/, LightView* /*lightView*/ = nullptr) {}
    virtual void drawLight(const Point& /*dest*/, LightView* /*lightView*/) {}
    virtual void setId(uint16_t /*id*/) {}
    // Calls onPositionChange(new, old) when the position really changes.
    virtual void setPosition(const Position& position);
    virtual uint32_t getId() const { return m_clientId; }
    virtual const Position& getPosition() const { return m_position; }
    virtual bool isItem() const { return false; }
    virtual bool isEffect() const { return false; }
    virtual bool isMissile() const { return false; }
    virtual bool isCreature() const { return false; }
    virtual bool isNpc() const { return false; }
    virtual bool isMonster() const { return false; }
    virtual bool isPlayer() const { return false; }
    virtual bool isLocalPlayer() const { return false; }
    virtual Point getDisplacement() const;
    virtual int getDisplacementX() const;
    virtual int getDisplacementY() const;
    virtual int getExactSize(int layer = 0, int xPattern = 0, int yPattern = 0, int zPattern = 0, int phase = 0);
    virtual Light getLight() const;
    virtual bool hasLight() const;
    virtual bool isContainer() const;
    virtual void onPositionChange(const Position& /*newPos*/, const Position& /*oldPos*/) {}
    virtual void onAppear() {}
    virtual void onDisappear() {}
    // The type in the subclass's category; null when the id is out of its range.
    virtual ThingType* getThingType() const = 0;

    // The map's tile at the thing's position; none off the map or where no tile is.
    std::shared_ptr<Tile> getTile() const;
    // The open container holding this thing, by id; -1 when the position is no container place.
    int getParentContainerId() const;
    // The open container of that id; none for other places, or when the session has no such
    // container open.
    std::shared_ptr<Container> getParentContainer() const;
    // The container slot of an item, else the tile stack position; −1 (an error logged) on no tile.
    int getStackPos() const;
    // 16 bits: a tile may hold up to 255 things (an 8-bit setting), more than a signed byte counts.
    void setStackPos(int16_t stackPos) { m_stackPos = stackPos; }
    int getStackPriority() const;

    uint8_t getShaderId() const { return m_shaderId; }
    void setShader(const std::string& name);

    void setMarked(const std::string& color);
    void setHighlight(const std::string& color);
    // The same for a colour already known: the tile moves its highlight on every change of its stack.
    void setHighlightColor(const Color& color);
    bool isMarked() const { return m_markedColor.rgba() != Color::white.rgba(); }
    bool isHighlighted() const { return m_highlightColor.rgba() != Color::white.rgba(); }
    // White when off; otherwise the stored colour with a pulsing alpha (period 1000 ms).
    Color getMarkedColor() const { return pulsing(m_markedColor); }
    Color getHighlightColor() const { return pulsing(m_highlightColor); }
    // The pulsing form of a mark colour kept outside any thing (a widget's image colour).
    static Color pulsingMark(const Color& color) { return pulsing(color); }

    // Grows from 0 to `scale` over `duration` ms; NaN keeps the stored scale.
    void setScaleFactor(float scale, int duration);
    float getScaleFactor() const;

    bool canAnimate() const { return m_canAnimate; }
    void setAnimate(bool animate) { m_canAnimate = animate; }
    bool isDrawable() const { return m_drawable; }
    void setDrawable(bool drawable) { m_drawable = drawable; }
    bool canDraw(const Color& color = Color::white) const;
    int getAnimationPhases() const;

    uint8_t getNumPatternX() const { return m_numPatternX; }
    uint8_t getNumPatternY() const { return m_numPatternY; }
    uint8_t getNumPatternZ() const { return m_numPatternZ; }

    // Type questions: false, 0 or empty without a type. The four "ground-like" ones are false for
    // creatures whatever their outfit's type says.
    bool isGround() const;
    bool isGroundBorder() const;
    bool isOnBottom() const;
    bool isOnTop() const;
    bool isSingleGround() const;
    bool isSingleGroundBorder() const;
    bool isCommon() const;
    bool isStackable() const;
    bool isForceUse() const;
    bool isMultiUse() const;
    bool isFluidContainer() const;
    bool isSplash() const;
    bool isNotMoveable() const;
    bool isPickupable() const;
    bool isHookSouth() const;
    bool isRotateable() const;
    bool isTranslucent() const;
    bool isLyingCorpse() const;
    bool isFullGround() const;
    bool isIgnoreLook() const;
    bool isMarketable() const;
    bool isUsable() const;
    bool isWrapable() const;
    bool isUnwrapable() const;
    bool isTopEffect() const;
    bool isAmmo() const;
    bool hasExpireStop() const;
    bool hasWearout() const;
    bool isDualWield() const;
    uint8_t getDefaultAction() const;
    uint16_t getClassification() const;
    uint32_t getCyclopediaType() const;
    uint32_t getProficiencyId() const;
    MarketData getMarketData() const;
    std::vector<NPCData> getNpcSaleData() const;
    int32_t getMeanPrice() const;

protected:
    static Color pulsing(const Color& stored);
    // Reads a colour text as the text constructor does; text it throws for counts as white.
    static Color parseColor(const std::string& text);

    Color m_markedColor = Color::white;
    Color m_highlightColor = Color::white;
    int64_t m_scaleStart = 0;
    uint16_t m_scaleDuration = 0;
    uint16_t m_scalePercent = 100;
    Position m_position;
    uint16_t m_clientId = 0;
    int16_t m_stackPos = -1;
    uint8_t m_numPatternX = 0;
    uint8_t m_numPatternY = 0;
    uint8_t m_numPatternZ = 0;
    uint8_t m_shaderId = 0;
    bool m_drawable = true;
    bool m_canAnimate = true;
};
