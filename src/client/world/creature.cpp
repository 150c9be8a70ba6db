// The creature's state: look, health, speeds, marks, textures, texts and widgets with their script
// events, and its appearing and disappearing on the map. Steps and jumps are in creaturewalking.cpp.
#include "client/world/creature.h"

#include <algorithm>
#include <mutex>
#include <string>

#include "app/gameconfig.h"
#include "client/client.h"
#include "client/script/worldvalues.h"
#include "client/things/thingtype.h"
#include "client/things/thingtypemanager.h"
#include "client/world/attachedeffect.h"
#include "client/world/attachedwidgets.h"
#include "client/world/map.h"
#include "client/world/maptexts.h"
#include "client/world/tile.h"
#include "core/clock.h"
#include "core/eventdispatcher.h"
#include "core/logger.h"
#include "graphics/paintershaderprogram.h"
#include "graphics/shadermanager.h"
#include "graphics/texturemanager.h"
#include "script/luainterface.h"

namespace {

// Health percent from which each information colour holds, highest first.
struct HealthColor
{
    // Inclusive lower bound: 93 percent still gets the first colour, 92 falls to the entry that
    // starts at 61.
    uint8_t from;
    Color color;
};
// healthColor takes the first entry that fits, so a new entry must keep the descending order, and
// the last one must start at 0 to catch the lowest values.
constexpr HealthColor kHealthColors[] = {
    {93, Color(0, 188, 0)},   {61, Color(80, 161, 80)}, {31, Color(161, 161, 0)},
    {9, Color(191, 10, 10)},  {4, Color(145, 15, 15)},  {0, Color(133, 12, 12)},
};

constexpr uint8_t kCreatureTypingOpcode = 0x38;

// Folds the diagonals into the two side views: NorthEast and SouthEast give East, SouthWest and
// NorthWest give West. Other values pass through unchanged.
uint8_t drawingDirection(uint8_t direction)
{
    switch (direction) {
        case Vsk::NorthEast:
        case Vsk::SouthEast: return Vsk::East;
        case Vsk::SouthWest:
        case Vsk::NorthWest: return Vsk::West;
        default: return direction;
    }
}

// Only creature and missile types are turned along with the creature. A null type gives false, so
// callers may pass an effect's type without testing it first.
bool directedCategory(const ThingType* type)
{
    return type && (type->getCategory() == ThingCategoryCreature || type->getCategory() == ThingCategoryMissile);
}

// Every creature starts with the same typing icon, which the texture cache serves after its first
// load. A path that failed to load is not tried again: a map description brings creatures by the
// dozen, and a missing icon file would otherwise be read, fail and be logged for each of them.
TexturePtr configuredTypingIcon()
{
    static std::mutex lock;
    static std::string failedPath;
    const std::string& path = g_gameConfig.getTypingIcon();
    {
        // The lock covers the comparison but not the load below, so a slow read does not hold up
        // other threads. Only the latest failed path is remembered; once another path is
        // configured, that one is tried.
        std::lock_guard guard(lock);
        if (path == failedPath)
            return nullptr;
    }
    TexturePtr texture = g_textures.getTexture(path);
    if (!texture) {
        std::lock_guard guard(lock);
        failedPath = path;
    }
    return texture;
}

} // namespace

Creature::Creature()
{
    m_nameText.setFont(g_gameConfig.getCreatureNameFont());
    m_nameText.setAlign(Fw::AlignTopCenter);
    m_typingIconTexture = configuredTypingIcon();
}

// The widget table does not keep its owners alive: the information widget leaves it with its creature
// (and goes, as when it is replaced).
Creature::~Creature()
{
    // Null takes the short way through setWidgetInformation, which returns before it needs self();
    // during destruction there is no shared pointer to this creature left to take.
    if (m_widgetInformation)
        setWidgetInformation(nullptr);
}

// The category of the look selects the list, and creature looks index it by id while the others
// use the auxiliary id. The result is null for a category or id out of range; otherwise it points
// into the list of g_things, which keeps ownership.
ThingType* Creature::getThingType() const
{
    const ThingCategory category = m_outfit.getCategory();
    if (category >= ThingLastCategory)
        return nullptr;
    const auto& list = g_things.getThingTypes(category);
    const uint16_t id = category == ThingCategoryCreature ? m_outfit.getId() : m_outfit.getAuxId();
    return id < list.size() ? list[id].get() : nullptr;
}

Point Creature::getDisplacement() const
{
    if (m_outfit.getCategory() == ThingCategoryEffect)
        return {8, 8};
    if (m_outfit.getCategory() == ThingCategoryItem)
        return {0, 0};
    return Thing::getDisplacement();
}

// Effect and item looks use fixed values and ignore any mount. Otherwise the mount's displacement
// replaces that of the outfit, and a mount id without a type falls back to the outfit's own.
int Creature::getDisplacementX() const
{
    if (m_outfit.getCategory() == ThingCategoryEffect)
        return 8;
    if (m_outfit.getCategory() == ThingCategoryItem)
        return 0;
    if (m_outfit.getMount() != 0)
        if (const ThingType* mount = g_things.getThingTypeChecked(m_outfit.getMount(), ThingCategoryCreature))
            return mount->getDisplacementX();
    const ThingType* type = getThingType();
    return type ? type->getDisplacementX() : 0;
}

// Must test the same cases in the same order as getDisplacementX, or the two axes would come from
// different types.
int Creature::getDisplacementY() const
{
    if (m_outfit.getCategory() == ThingCategoryEffect)
        return 8;
    if (m_outfit.getCategory() == ThingCategoryItem)
        return 0;
    if (m_outfit.getMount() != 0)
        if (const ThingType* mount = g_things.getThingTypeChecked(m_outfit.getMount(), ThingCategoryCreature))
            return mount->getDisplacementY();
    const ThingType* type = getThingType();
    return type ? type->getDisplacementY() : 0;
}

// The creature's own light wins when it has a colour and is at least as strong as the type's. Own
// intensity 5 against a type with 7 gives the type's light; 7 against 7 gives the creature's own.
Light Creature::getLight() const
{
    const ThingType* type = getThingType();
    const Light typeLight = type ? type->getLight() : Light{0, 0};
    if (m_light.color != 0 && m_light.intensity >= typeLight.intensity)
        return m_light;
    return typeLight;
}

// The type's light bit is enough by itself, even when the resulting intensity is 0.
bool Creature::hasLight() const
{
    const ThingType* type = getThingType();
    return (type && type->hasBit(ThingBitLight)) || getLight().intensity != 0;
}

// The handler's return values are popped here; left on the Lua stack, they would pile up with each
// position change.
void Creature::onPositionChange(const Position& newPos, const Position& oldPos)
{
    // Looked up on every raise: scripts commonly give this handler through the fields table, which the
    // handler cache never hears of.
    if (const int results = luaCallLuaField("onPositionChange", newPos, oldPos); results > 0)
        g_lua.pop(results);
}

void Creature::onCreate()
{
    callLuaField("onCreate");
}

void Creature::setName(const std::string& name)
{
    if (name == m_nameText.getText())
        return;
    // Copied before setText replaces it, because the event passes the old name as its second
    // argument.
    const std::string old = m_nameText.getText();
    m_nameText.setText(name);
    callLuaField("onChangeName", name, old);
}

// For 60 percent the bounds 93 and 61 fail and 31 fits, which gives the third colour.
Color Creature::healthColor(uint8_t percent)
{
    for (const HealthColor& entry : kHealthColors)
        if (percent >= entry.from)
            return entry.color;
    return kHealthColors[std::size(kHealthColors) - 1].color;
}

// The percent and its colour are stored before the events, so a handler that reads the creature
// finds the new state. onDeath follows onHealthPercentChange and comes only on the change to 0; a
// repeated 0 raises nothing.
void Creature::setHealthPercent(uint8_t percent)
{
    if (percent == m_healthPercent)
        return;
    const uint8_t old = m_healthPercent;
    m_healthPercent = percent;
    m_informationColor = healthColor(percent);
    callLuaField("onHealthPercentChange", percent, old);
    if (percent == 0)
        callLuaField("onDeath");
}

void Creature::setDirection(uint8_t direction)
{
    // Byte values above 7 would become pattern x and index sprites outside the type's grid.
    if (direction > Vsk::NorthWest)
        return;
    m_direction = static_cast<Vsk::Direction>(direction);
    // m_direction keeps the true diagonal, while the pattern, the attached effects and the
    // paperdolls get the folded one. After SouthEast the creature still reports SouthEast but is
    // drawn facing East.
    const uint8_t drawn = drawingDirection(direction);
    m_numPatternX = drawn;
    for (const AttachedEffectPtr& effect : getAttachedEffects())
        if (directedCategory(effect->getThingType()))
            effect->setDirection(drawn);
    handPaperdollsDirection(drawn);
}

// InvalidDirection is accepted because it stands for no queued turn. Larger values are ignored and
// leave the queued one in place.
void Creature::setQueuedDirection(uint8_t direction)
{
    if (direction <= Vsk::InvalidDirection)
        m_queuedDirection = direction;
}

// An equal look returns at once, and a look without a thing type is logged and refused, both
// without an event. With raiseEvent false the look still changes, but scripts are not told.
void Creature::setOutfit(const Outfit& outfit, bool raiseEvent)
{
    if (outfit == m_outfit)
        return;
    Outfit next = outfit;
    // A look that names no category gets one from its auxiliary id: 0 makes it a creature,
    // anything else an item.
    if (next.getCategory() == ThingInvalidCategory)
        next.setCategory(next.getAuxId() == 0 ? ThingCategoryCreature : ThingCategoryItem);

    // The type is checked before anything changes: a refused look keeps the whole old state.
    const Outfit old = m_outfit;
    // getThingType reads m_outfit, so the new look has to be in place before it can be checked; on
    // failure the old one is put back.
    m_outfit = next;
    ThingType* type = getThingType();
    if (!type) {
        m_outfit = old;
        g_logger.error("Creature::setOutfit - Invalid thing type for creature {}.", m_id);
        return;
    }
    // Values derived from the previous look are reset here. Pattern z becomes 1 again only for a
    // mounted look whose type has at least two z patterns.
    m_numPatternZ = 0;
    m_exactSize.store(0, std::memory_order_relaxed);
    if (m_staticWalkInterval == 0)
        m_walkAnimationPhase = 0;
    m_clientId = type->getId();
    if (m_outfit.getMount() != 0 && type->getNumPatternZ() >= 2)
        m_numPatternZ = 1;
    // The fields are overwritten in m_outfit itself, so the event below carries the reduced look
    // and not the one the caller passed.
    if (const GameService* game = g_client.getGame(); game && game->getFeature(118)) {
        m_outfit.setWing(0);
        m_outfit.setAura(0);
        m_outfit.setEffect(0);
        m_outfit.setShader("Outfit - Default");
    }
    if (const TilePtr& tile = g_map.getTile(m_position))
        tile->updateHighlightThing(TileSelectType::FILTERED);
    if (raiseEvent)
        callLuaField("onOutfitChange", m_outfit, old);
}

void Creature::setBaseSpeed(uint16_t speed)
{
    if (speed == m_baseSpeed)
        return;
    const uint16_t old = m_baseSpeed;
    m_baseSpeed = speed;
    callLuaField("onBaseSpeedChange", speed, old);
}

// The mark is a reference to the caller's member, written before the event so that a handler reads
// the new value. Setting the same value again raises nothing.
void Creature::changeMark(uint8_t& mark, uint8_t value, const char* event)
{
    if (value == mark)
        return;
    mark = value;
    callLuaField(event, value);
}

void Creature::setType(uint8_t type) { changeMark(m_type, type, "onTypeChange"); }
void Creature::setSkull(uint8_t skull) { changeMark(m_skull, skull, "onSkullChange"); }
void Creature::setShield(uint8_t shield) { changeMark(m_shield, shield, "onShieldChange"); }
void Creature::setEmblem(uint8_t emblem) { changeMark(m_emblem, emblem, "onEmblemChange"); }
void Creature::setIcon(uint8_t icon) { changeMark(m_icon, icon, "onIconChange"); }

void Creature::setSkullTexture(const std::string& file) { m_skullTexture = g_textures.getTexture(file); }
void Creature::setEmblemTexture(const std::string& file) { m_emblemTexture = g_textures.getTexture(file); }
void Creature::setTypeTexture(const std::string& file) { m_typeTexture = g_textures.getTexture(file); }
void Creature::setIconTexture(const std::string& file) { m_iconTexture = g_textures.getTexture(file); }
void Creature::setTypingIconTexture(const std::string& file) { m_typingIconTexture = g_textures.getTexture(file); }

// Replaces the texture and shows it at once. A blink cycle that is already running goes on with
// the new texture instead of being scheduled twice. Without blink, a pending event is not
// cancelled: the next updateShield ends the cycle.
void Creature::setShieldTexture(const std::string& file, bool blink)
{
    m_shieldTexture = g_textures.getTexture(file);
    m_showShieldTexture = true;
    if (blink && !m_shieldBlinking) {
        // The callback holds a shared pointer, so the creature stays alive at least until the
        // event has run or been dropped.
        auto creature = self();
        m_shieldEvent = g_dispatcher.scheduleEvent([creature] { creature->updateShield(); },
                                                   g_gameConfig.getShieldBlinkTicks());
    }
    m_shieldBlinking = blink;
}

void Creature::updateShield()
{
    // This event has just fired. onAppear takes an empty handle as the sign that no blink is
    // pending, so a stale one would keep it from resuming.
    m_shieldEvent.reset();
    m_showShieldTexture = !m_showShieldTexture;
    // "Blinking" means a blink event is pending: a cycle that ends clears it, so a later shield can
    // start blinking again. A removed creature stops here and resumes on appear, else its own timer
    // would keep an unseen creature alive for ever.
    if (m_shield != 0 && m_shieldBlinking) {
        // Returning here leaves m_shieldBlinking set with no event pending, which is exactly the
        // state onAppear looks for.
        if (m_removed)
            return;
        auto creature = self();
        m_shieldEvent = g_dispatcher.scheduleEvent([creature] { creature->updateShield(); },
                                                   g_gameConfig.getShieldBlinkTicks());
        return;
    }
    m_shieldBlinking = false;
    // Whichever way the toggle above went, an ended cycle leaves the texture shown.
    if (m_shield == 0 || !m_showShieldTexture)
        m_showShieldTexture = true;
}

void Creature::showStaticSquare(const Color& color)
{
    m_showStaticSquare = true;
    m_staticSquareColor = color;
}

// The square hides itself through a dispatcher event that keeps the creature alive until it runs.
// Colour index 0 is replaced by 1.
void Creature::addTimedSquare(uint8_t colorIndex)
{
    m_showTimedSquare = true;
    m_timedSquareColor = Color(colorIndex == 0 ? 1 : colorIndex, 1.0f);
    auto creature = self();
    g_dispatcher.scheduleEvent([creature] { creature->hideTimedSquare(); }, g_gameConfig.getVolatileSquareDuration());
}

// Does nothing unless the game is online with a living local player and a connected protocol. The
// message is two bytes: the opcode, then 1 while typing or 0 when not.
void Creature::sendTyping()
{
    GameService* game = g_client.getGame();
    if (!game || !game->isOnline() || !game->hasLocalPlayer() || game->isDead() || !game->isProtocolConnected())
        return;
    game->sendMessage({kCreatureTypingOpcode, static_cast<uint8_t>(m_typing ? 1 : 0)});
}

// The text object is made on first use, so creatures that never get a text carry none. When only
// the colour differs, the text itself is not set again.
void Creature::setText(const std::string& text, const Color& color)
{
    if (!m_text)
        m_text = std::make_shared<StaticText>();
    if (m_text->getText() != text)
        m_text->setText(text);
    m_text->setColor(color);
}

std::string Creature::getText() const
{
    return m_text ? m_text->getText() : std::string();
}

void Creature::setWidgetInformation(const WorldWidgetPtr& widget)
{
    if (widget == m_widgetInformation)
        return;
    // Removing the old widget also destroys it, which may run its callbacks; m_widgetInformation
    // still names the old widget at that point. One that is already destroyed is left alone.
    if (m_widgetInformation && !m_widgetInformation->isDestroyed())
        g_attachedWidgets.removeAttachedWidgetFromObject(m_widgetInformation);
    m_widgetInformation = widget;
    // None only removes the old widget: there is no flag to clear and nothing to record.
    if (!widget)
        return;
    // placeOverMap sets this widget's position from the creature's tile, so it is not left to the
    // user to drag.
    widget->setDraggable(false);
    g_attachedWidgets.addAttachedWidgetToObject(widget, std::static_pointer_cast<AttachableObject>(self()));
}

// False as well when the creature's position has no tile.
bool Creature::canShoot(int distance) const
{
    const TilePtr& tile = g_map.getTile(m_position);
    return tile && tile->canShoot(distance);
}

void Creature::setMountShader(const std::string& name)
{
    // Cleared first, so an empty or unknown name ends with no mount shader instead of keeping the
    // previous one.
    m_mountShaderId = 0;
    if (name.empty())
        return;
    if (const auto shader = g_shaders.getShader(name))
        m_mountShaderId = shader->getId();
}

void Creature::setBounce(uint8_t minHeight, uint8_t height, uint16_t speed)
{
    m_bounceMinHeight = minHeight;
    m_bounceHeight = height;
    m_bounceSpeed = speed;
    m_bounceTimer.restart();
}

// A count, not a flag, because several effects can ask for this at once. Two requests give 2, and
// releasing one leaves 1, so the other still holds. It stops at 255 and at 0 instead of wrapping.
void Creature::setDisableWalkAnimation(bool disable)
{
    if (disable)
        m_disableWalkAnimation = static_cast<uint8_t>(std::min(255, m_disableWalkAnimation + 1));
    else
        m_disableWalkAnimation = m_disableWalkAnimation > 1 ? m_disableWalkAnimation - 1 : 0;
}

bool Creature::isInvisible() const
{
    return m_outfit.getCategory() == ThingCategoryEffect && m_outfit.getAuxId() == 13;
}

void Creature::onEffectAttaching(const AttachedEffectPtr& effect)
{
    // Counted up here and down again in onEffectDetaching; the two must test the same condition or
    // the count drifts.
    if (effect->isDisabledWalkAnimation())
        setDisableWalkAnimation(true);
    // The hand-on at setDirection gives the four-way drawing direction; an attach gives the same,
    // so an effect attached mid-diagonal does not draw a pattern its grid may not have.
    if (directedCategory(effect->getThingType()))
        effect->setDirection(drawingDirection(m_direction));
}

// Gives the creature the look of a transforming effect and keeps the look it replaces in that
// effect. While a temporary look is on, a further transforming effect changes nothing, so a saved
// look is never itself a temporary one.
void Creature::onEffectAttached(const AttachedEffectPtr& effect)
{
    if (!effect->isTransform() || m_outfit.getTemporary() != 0)
        return;
    const ThingType* type = effect->getThingType();
    if (!type)
        return;
    effect->getSavedOutfit() = m_outfit;
    Outfit transformed = m_outfit;
    transformed.setTemporary(1);
    transformed.setCategory(type->getCategory());
    // The type's id goes into the field that getThingType reads for that category; in the other
    // field, setOutfit would look up the wrong type.
    if (type->getCategory() == ThingCategoryCreature)
        transformed.setId(type->getId());
    else
        transformed.setAuxId(type->getId());
    setOutfit(transformed, true);
}

void Creature::onEffectDetaching(const AttachedEffectPtr& effect, bool /*callEvent*/)
{
    if (effect->isDisabledWalkAnimation())
        setDisableWalkAnimation(false);
    // An invalid saved category means this effect never changed the look, for example because
    // another transformation was already on, so there is nothing to restore. The saved look has
    // its temporary mark at 0, so restoring it allows a new transformation.
    if (effect->isTransform() && effect->getSavedOutfit().getCategory() != ThingInvalidCategory)
        setOutfit(effect->getSavedOutfit(), true);
}

// Sorts an arrival into four cases: return after removal, no change of place, a step to a
// neighbouring tile, or a jump elsewhere. It relies on m_oldPosition, which onDisappear records
// when the creature leaves its tile.
void Creature::onAppear()
{
    // The creature is back before its deferred removal ran, so the removal is called off and the
    // two calls together count as a move.
    if (m_disappearEvent) {
        m_disappearEvent->cancel();
        m_disappearEvent.reset();
    }
    if (m_cameraFollowing && m_position != m_oldPosition)
        g_map.repaint();

    if (m_removed) {
        stopWalk();
        m_removed = false;
        // updateShield stops rescheduling while the creature is removed; blinking starts again
        // here, and only when no event is pending.
        if (m_shieldBlinking && !m_shieldEvent) {
            auto creature = self();
            m_shieldEvent = g_dispatcher.scheduleEvent([creature] { creature->updateShield(); },
                                                       g_gameConfig.getShieldBlinkTicks());
        }
        callLuaField("onAppear");
        return;
    }
    if (m_position == m_oldPosition)
        return;
    // Diagonal neighbours count: from (100, 100, 7) to (101, 101, 7) is a step, while (102, 100,
    // 7) or any tile on another floor is not.
    const bool adjacent = m_oldPosition.z == m_position.z && std::abs(m_oldPosition.x - m_position.x) <= 1 &&
                          std::abs(m_oldPosition.y - m_position.y) <= 1;
    if (adjacent && m_allowAppearWalk) {
        // The permission serves one step; without a new one, the next move to a neighbouring tile
        // is handled as a jump.
        m_allowAppearWalk = false;
        walk(m_oldPosition, m_position);
        callLuaField("onWalk", m_oldPosition, m_position);
        return;
    }
    // For a jump, scripts see the creature leave and appear again, although it was never marked as
    // removed.
    stopWalk();
    callLuaField("onDisappear");
    callLuaField("onAppear");
}

// Takes the creature out at once and raises no onDisappear, unlike the deferred way in onDisappear
// below.
void Creature::leaveWorld()
{
    // A removal still pending would otherwise run later and raise onDisappear for a creature that
    // has already left.
    if (m_disappearEvent) {
        m_disappearEvent->cancel();
        m_disappearEvent.reset();
    }
    m_removed = true;
    // The walk ends as the creature's own: the local player's ending would raise its walk finish, and
    // a queued turn, dropped here, a direction change.
    m_queuedDirection = Vsk::InvalidDirection;
    if (m_walking)
        Creature::terminateWalk();
    // The local player keeps its last position; the old position is cleared for every creature.
    if (!isLocalPlayer())
        m_position = Position();
    m_oldPosition = Position();
}

// Only records the position and defers the real removal to the dispatcher, because a move takes
// the creature off one tile and puts it on another. If onAppear comes first, it cancels the event
// and compares both positions.
void Creature::onDisappear()
{
    // A second call replaces the pending removal, so at most one is waiting.
    if (m_disappearEvent)
        m_disappearEvent->cancel();
    m_oldPosition = m_position;
    // The shared pointer in the callback keeps the creature alive until the removal has run, even
    // when the map has let go of it.
    auto creature = self();
    m_disappearEvent = g_dispatcher.addEvent([creature] {
        creature->m_disappearEvent.reset();
        creature->m_removed = true;
        creature->stopWalk();
        creature->callLuaField("onDisappear");
        // Cleared after the event, so an onDisappear handler can still read where the creature
        // was. The local player keeps its position.
        if (!creature->isLocalPlayer())
            creature->setPosition(Position());
        creature->m_oldPosition = Position();
        // A creature that is gone can no longer be the target, so the attack or the follow aimed
        // at it is ended by passing none. Targets that are other creatures stay untouched.
        if (GameService* game = g_client.getGame()) {
            if (game->getAttackingCreature() == creature)
                game->attack(nullptr);
            else if (game->getFollowingCreature() == creature)
                game->follow(nullptr);
        }
    });
}
