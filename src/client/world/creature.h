// A living thing on the map (players, monsters, NPCs and the user's own character): its look, health,
// speed, marks and texts with one script event per change, its appearing and disappearing on tiles,
// and its steps from tile to tile (creaturewalking.cpp) and jumps. Drawing extends this class.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "client/light.h"
#include "client/world/creatureicons.h"
#include "client/world/mapdrawinfo.h"
#include "client/world/outfit.h"
#include "client/world/eventref.h"
#include "client/world/paperdoll.h"
#include "client/world/thing.h"
#include "client/world/worldwidget.h"
#include "core/event.h"
#include "core/scheduledevent.h"
#include "core/timer.h"
#include "text/cachedtext.h"

class Creature;
using CreaturePtr = std::shared_ptr<Creature>;
class Tile;
using TilePtr = std::shared_ptr<Tile>;
class StaticText;
using StaticTextPtr = std::shared_ptr<StaticText>;
class Texture;
using TexturePtr = std::shared_ptr<Texture>;

// Logic thread only, but for drawing: within a frame the map (on the logic thread) and interface
// widgets (on a frame worker) may draw one creature at once, and what drawing fills in (the drawn
// size) is atomic. Every timer holds a shared pointer to its creature, so a pending timer keeps it
// alive; a removed creature finishes its pending updates harmlessly.
class Creature : public Thing
{
public:
    // Pixels per tile when the setup gives none; a step is that many pixels long.
    static constexpr uint16_t kDefaultGroundSpeed = 150;
    static constexpr uint16_t kMaxWalkTickPerPixel = 16;

    Creature();
    ~Creature() override;

    // The coefficients of the logarithmic speed law, read by the login handling; all 0 turns it off.
    static void setSpeedFormula(double k1, double k2, double k3);
    static bool hasSpeedFormula();

    bool isCreature() const override { return true; }
    // The outfit's type (category creature) or auxType (other categories), in the outfit's category.
    ThingType* getThingType() const override;
    Point getDisplacement() const override;
    int getDisplacementX() const override;
    int getDisplacementY() const override;
    Light getLight() const override;
    bool hasLight() const override;
    void onPositionChange(const Position& newPos, const Position& oldPos) override;
    void onAppear() override;
    void onDisappear() override;
    // The end of the session: the creature, already off the map, leaves as its deferred disappearance
    // would leave it (removed, no walk, no position), at once and without a script event, since no
    // script may meet the session's creatures any more.
    void leaveWorld();
    void onEffectAttaching(const AttachedEffectPtr& effect) override;
    void onEffectAttached(const AttachedEffectPtr& effect) override;
    void onEffectDetaching(const AttachedEffectPtr& effect, bool callEvent) override;

    // Raised by the protocol once every initial value is set.
    void onCreate();

    uint32_t getId() const override { return m_id; }
    void setCreatureId(uint32_t id) { m_id = id; }
    uint32_t getMasterId() const { return m_masterId; }
    void setMasterId(uint32_t id) { m_masterId = id; }
    bool isPassable() const { return m_passable; }
    void setPassable(bool passable) { m_passable = passable; }

    // State setters: an equal value changes nothing; otherwise the named event follows (new, old).
    void setName(const std::string& name);                 // "onChangeName"
    const std::string& getName() const { return m_nameText.getText(); }
    const CachedText& getNameText() const { return m_nameText; }
    void setHealthPercent(uint8_t percent);                 // "onHealthPercentChange", then "onDeath" at 0
    uint8_t getHealthPercent() const { return m_healthPercent; }
    void setManaPercent(uint8_t percent) { m_manaPercent = percent; }
    uint8_t getManaPercent() const { return m_manaPercent; }
    // Directions above 7 are ignored. Pattern x takes the four-way drawing direction.
    void setDirection(uint8_t direction);
    Vsk::Direction getDirection() const { return m_direction; }
    // A category "none" becomes creature (auxType 0) or item; a look without a type is refused.
    void setOutfit(const Outfit& outfit, bool raiseEvent = false);
    const Outfit& getOutfit() const { return m_outfit; }
    void setSpeed(uint16_t speed);                          // "onSpeedChange"
    uint16_t getSpeed() const { return m_speed; }
    uint16_t getStepSpeed() const { return m_stepSpeed; }
    void setBaseSpeed(uint16_t speed);                      // "onBaseSpeedChange"
    uint16_t getBaseSpeed() const { return m_baseSpeed; }
    void setType(uint8_t type);                             // "onTypeChange" (new)
    uint8_t getType() const { return m_type; }
    void setSkull(uint8_t skull);                           // "onSkullChange" (new)
    uint8_t getSkull() const { return m_skull; }
    void setShield(uint8_t shield);                         // "onShieldChange" (new)
    uint8_t getShield() const { return m_shield; }
    void setEmblem(uint8_t emblem);                         // "onEmblemChange" (new)
    uint8_t getEmblem() const { return m_emblem; }
    void setIcon(uint8_t icon);                             // "onIconChange" (new)
    uint8_t getIcon() const { return m_icon; }
    // The icon triples of the server's last creature-icons message, in message order. Setting them
    // drops the icon images scripts chose for the icons before (creatureicons.cpp).
    void setIcons(std::vector<CreatureIcon> icons);
    const std::vector<CreatureIcon>& getIcons() const;
    // Appends an image to the icon column: the clip of the file's texture, with a count beside it
    // unless 0. Only new icons from the server take the images away.
    void setIconsTexture(const std::string& file, const Rect& clip, uint16_t count);
    const std::vector<CreatureIconTexture>& getIconsTextures() const;
    // Name of the shader the name and information are drawn with (empty: none), looked up per draw.
    void setNameShader(std::string name) { m_nameShader = std::move(name); }
    const std::string& getNameShader() const { return m_nameShader; }
    void setLight(const Light& light) { m_light = light; }
    const Light& getOwnLight() const { return m_light; }
    // Colour of the name and health bar, chosen by the health percent.
    const Color& getInformationColor() const { return m_informationColor; }
    static Color healthColor(uint8_t percent);

    // Textures of the information drawing, by file name.
    void setSkullTexture(const std::string& file);
    void setShieldTexture(const std::string& file, bool blink);
    void setEmblemTexture(const std::string& file);
    void setTypeTexture(const std::string& file);
    void setIconTexture(const std::string& file);
    void setTypingIconTexture(const std::string& file);
    const TexturePtr& getSkullTexture() const { return m_skullTexture; }
    const TexturePtr& getShieldTexture() const { return m_shieldTexture; }
    const TexturePtr& getEmblemTexture() const { return m_emblemTexture; }
    const TexturePtr& getTypeTexture() const { return m_typeTexture; }
    const TexturePtr& getIconTexture() const { return m_iconTexture; }
    const TexturePtr& getTypingIconTexture() const { return m_typingIconTexture; }
    bool isShieldVisible() const { return m_showShieldTexture; }
    bool isShieldBlinking() const { return m_shieldBlinking; }

    void showStaticSquare(const Color& color);
    void hideStaticSquare() { m_showStaticSquare = false; }
    bool isStaticSquareVisible() const { return m_showStaticSquare; }
    const Color& getStaticSquareColor() const { return m_staticSquareColor; }
    // Shown in the colour-cube colour (index 0 taken as 1), hidden after the volatile-square duration.
    void addTimedSquare(uint8_t colorIndex);
    void hideTimedSquare() { m_showTimedSquare = false; }
    bool isTimedSquareVisible() const { return m_showTimedSquare; }
    const Color& getTimedSquareColor() const { return m_timedSquareColor; }

    void setTyping(bool typing) { m_typing = typing; }
    bool getTyping() const { return m_typing; }
    // Sends {0x38, typing} while online with a living local player and a connected protocol.
    void sendTyping();

    void setText(const std::string& text, const Color& color = Color::white);
    std::string getText() const;
    void clearText() { setText({}, Color::white); }
    const StaticTextPtr& getStaticText() const { return m_text; }

    // None only removes the old widget.
    void setWidgetInformation(const WorldWidgetPtr& widget);
    const WorldWidgetPtr& getWidgetInformation() const { return m_widgetInformation; }

    bool canShoot(int distance) const;
    void setMountShader(const std::string& name);
    uint8_t getMountShaderId() const { return m_mountShaderId; }
    void setBounce(uint8_t minHeight, uint8_t height, uint16_t speed);
    uint8_t getBounceMinHeight() const { return m_bounceMinHeight; }
    uint8_t getBounceHeight() const { return m_bounceHeight; }
    uint16_t getBounceSpeed() const { return m_bounceSpeed; }
    const Timer& getBounceTimer() const { return m_bounceTimer; }
    void setVocation(uint8_t vocation) { m_vocation = vocation; }
    uint8_t getVocation() const { return m_vocation; }
    // True adds one disabler, false takes one away (to 0 from 1 or less).
    void setDisableWalkAnimation(bool disable);
    bool isDisabledWalkAnimation() const { return m_disableWalkAnimation > 0; }
    void setDrawOutfitColor(bool draw) { m_drawOutfitColor = draw; }
    bool isDrawingOutfitColor() const { return m_drawOutfitColor; }
    void setCameraFollowing(bool following) { m_cameraFollowing = following; }
    bool isCameraFollowing() const { return m_cameraFollowing; }
    void setAllowAppearWalk(bool allow) { m_allowAppearWalk = allow; }
    bool isAllowAppearWalk() const { return m_allowAppearWalk; }
    // The direction the step in progress ends facing (the protocol's creature reader sets it).
    void setQueuedDirection(uint8_t direction);
    uint8_t getQueuedDirection() const { return m_queuedDirection; }
    uint8_t getExactSizeCache() const { return m_exactSize.load(std::memory_order_relaxed); }
    void setExactSizeCache(uint8_t size) { m_exactSize.store(size, std::memory_order_relaxed); }

    bool isRemoved() const { return m_removed; }
    bool isInvisible() const;
    bool canBeSeen() const { return !isInvisible() || isPlayer(); }
    bool isDead() const { return m_healthPercent == 0; }
    bool isFullHealth() const { return m_healthPercent == 100; }
    bool isCovered() const { return false; }

    // Walking and jumping (creaturewalking.cpp).
    // Starts a step from o to n; equal positions change nothing.
    virtual void walk(const Position& oldPos, const Position& newPos);
    // Ends a step in progress; nothing when idle.
    virtual void stopWalk();
    // Ends the step at once: applies the queued direction, leaves the walking tile.
    virtual void terminateWalk();
    // Milliseconds of a step towards dir (8: the last step's destination); the orthogonal interval
    // when ignoreDiagonal, else the diagonal one after a diagonal step.
    uint16_t getStepDuration(bool ignoreDiagonal = false, uint8_t direction = Vsk::InvalidDirection);
    // (now − walk start) / step interval; 1.0 for a step interval of 0.
    float getStepProgress() const;
    float getStepTicksLeft();
    int64_t getWalkTicksElapsed() const;
    // Starts a step with a known interval, without the tile and timer work of walk (tests, replays).
    void startStep(const Position& from, const Position& to, int stepInterval);
    void stopWalking() { m_walking = false; }
    bool isWalking() const { return m_walking; }
    const Point& getWalkOffset() const { return m_walkOffset; }
    uint8_t getWalkedPixels() const { return m_walkedPixels; }
    uint8_t getWalkAnimationPhase() const { return m_walkAnimationPhase; }
    // None when no tile was chosen, or when the map dropped the tile during the step.
    TilePtr getWalkingTile() const { return m_walkingTile.lock(); }
    const Position& getLastStepFromPosition() const { return m_lastStepFrom; }
    const Position& getLastStepToPosition() const { return m_lastStepTo; }
    uint8_t getLastStepDirection() const { return m_lastStepDirection; }
    uint16_t getWalkTickPerPixel() const { return m_walkTickPerPixel; }
    // Walking in place: the walk animation runs every min(interval / sprite size, 16) ms; 0 stops it.
    void setStaticWalking(uint16_t interval);
    uint16_t getStaticWalkInterval() const { return m_staticWalkInterval; }
    // A parabola of height px peaking at duration / 2; ignored while a jump runs.
    void jump(int height, int duration);
    // Both components are the height above the ground in pixels (0 when not jumping).
    PointF getJumpOffset() const { return {m_jumpOffset, m_jumpOffset}; }
    // The last position of the local player's pre-walk queue; its own position without one.
    virtual Position getLastPrewalkingPosition() const { return m_position; }
    // Pixels the creature is drawn raised by while standing or walking.
    virtual int getDrawElevation() const;
    // Drawing (creaturedrawing.cpp). The squares and the outfit into the current pool; with
    // drawThings off nothing (lights come from drawLight).
    void draw(const Point& dest, bool drawThings, LightView* lightView = nullptr) override;
    void drawLight(const Point& dest, LightView* lightView) override;
    // The outfit with mount, colour masks, paper dolls and attached effects; white is the normal pass,
    // any other colour a silhouette in that colour.
    void drawOutfit(const Point& dest, const Color& color, LightView* lightView = nullptr);
    // Health bar, name and marks over the creature, in the creature-information pool.
    virtual void drawInformation(const MapPosInfo& info, const Point& dest, int flags);
    // The drawn size the information is placed by (cached per outfit).
    int getExactSize(int layer = 0, int xPattern = 0, int yPattern = 0, int zPattern = 0, int phase = 0) override;
    int getAnimationPhase(bool mount) const;

    // Paper dolls, kept in priority order (equal priorities in attach order). Each learns the drawing
    // direction (0..3) when attached and on every turn; "onAttach" is raised at the next poll.
    void attachPaperdoll(const PaperdollPtr& paperdoll);
    bool detachPaperdollById(uint16_t id);
    // Detaches this very object (another with the same id stays); false when not worn.
    bool detachPaperdoll(const PaperdollPtr& paperdoll);
    void clearPaperdolls();
    PaperdollPtr getPaperdollById(uint16_t id) const;
    const std::vector<PaperdollPtr>& getPaperdolls() const { return m_paperdolls; }
    // The four-way direction a turn draws (pattern x), handed to every worn paper doll.
    void handPaperdollsDirection(uint8_t drawDirection);

protected:
    // Hooks for the local player: after a speed change (its correction timer), after each walk update
    // (the pre-walk destination check), and the pre-walk steps queued while the camera follows it.
    virtual void onSpeedChanged() {}
    virtual void checkPrewalkDestination() {}
    virtual int getQueuedStepCount() const { return 0; }
    // The bars only the local player shows below its health bar.
    virtual void drawPlayerBars(const Rect& /*healthBar*/, int /*flags*/) {}

    // Stores a changed mark (type, skull, shield, emblem, icon) and raises its event with the new value.
    void changeMark(uint8_t& mark, uint8_t value, const char* event);

    void nextWalkUpdate();
    void updateWalk();
    void updateWalkAnimation();
    // The animation step for a known duration of the last step's kind.
    void animateWalk(uint16_t stepDuration);
    // The step duration from the timing cache as it stands (no tile lookup).
    uint16_t cachedStepDuration(bool ignoreDiagonal) const;
    void updateWalkingTile();
    void updateJump();
    void updateShield();
    void cancelWalkUpdate();
    CreaturePtr self() { return std::static_pointer_cast<Creature>(shared_from_this()); }
    // The phase count of the look (or mount) that the walk animation cycles through.
    int walkAnimationPhases() const;
    void drawLayers(ThingType& type, const Point& at, int phase, const Color& color, bool tinted);
    void drawIcons(const Rect& bar, const Rect& name, const Point& anchor);
    // The icon column below the marks: each image with its count.
    void drawIconList(int left, int top);
    CreatureIconState& iconsRecord();

    Outfit m_outfit;
    std::vector<PaperdollPtr> m_paperdolls;
    CachedText m_nameText;
    std::string m_nameShader;
    std::unique_ptr<CreatureIconState> m_icons;
    WorldWidgetPtr m_widgetInformation;
    // Weak: the tile's walking list holds this creature, and a tile the map dropped mid-step must not
    // keep the two alive in a cycle.
    std::weak_ptr<Tile> m_walkingTile;
    StaticTextPtr m_text;
    TexturePtr m_skullTexture, m_shieldTexture, m_emblemTexture, m_typeTexture, m_iconTexture, m_typingIconTexture;
    EventRef<Event> m_walkUpdateEvent;
    // The update event is a step's (not the static walking cycle), so a new step may keep it.
    bool m_walkUpdateIsStep = false;
    EventRef<ScheduledEvent> m_walkFinishEvent;
    EventRef<Event> m_disappearEvent;
    EventRef<ScheduledEvent> m_shieldEvent;
    EventRef<ScheduledEvent> m_jumpEvent;
    Point m_walkOffset;
    Position m_lastStepFrom;
    Position m_lastStepTo;
    Position m_oldPosition;
    Light m_light{0, 215};
    Color m_timedSquareColor = Color::white;
    Color m_staticSquareColor = Color::white;
    Color m_informationColor = Color::white;
    Timer m_walkTimer;
    Timer m_walkAnimationTimer;
    Timer m_bounceTimer;
    Timer m_jumpTimer;
    float m_jumpOffset = 0.0f;
    float m_jumpHeight = 0.0f;
    float m_jumpDuration = 0.0f;
    uint32_t m_id = 0;
    uint32_t m_masterId = 0;
    uint16_t m_cachedSpeed = 0;
    uint16_t m_cachedGroundSpeed = 0;
    uint16_t m_stepInterval = 0;
    uint16_t m_walkTickPerPixel = 0;
    uint16_t m_diagonalStepInterval = 0;
    uint16_t m_stepSpeed = 0;
    uint16_t m_speed = 0;
    uint16_t m_baseSpeed = 0;
    uint16_t m_staticWalkInterval = 0;
    uint16_t m_bounceSpeed = 0;
    uint8_t m_bounceMinHeight = 0;
    uint8_t m_bounceHeight = 0;
    Vsk::Direction m_direction = Vsk::South;
    uint8_t m_type = 255;
    uint8_t m_healthPercent = 101;
    uint8_t m_manaPercent = 101;
    uint8_t m_skull = 0;
    uint8_t m_icon = 0;
    uint8_t m_shield = 0;
    uint8_t m_emblem = 0;
    uint8_t m_walkAnimationPhase = 0;
    uint8_t m_walkedPixels = 0;
    uint8_t m_disableWalkAnimation = 0;
    uint8_t m_mountShaderId = 0;
    uint8_t m_queuedDirection = Vsk::InvalidDirection;
    uint8_t m_lastStepDirection = Vsk::InvalidDirection;
    uint8_t m_vocation = 0;
    bool m_walking = false;
    bool m_shieldBlinking = false;
    bool m_passable = false;
    bool m_allowAppearWalk = false;
    bool m_showTimedSquare = false;
    bool m_showStaticSquare = false;
    bool m_cameraFollowing = false;
    bool m_removed = true;
    bool m_drawOutfitColor = true;
    bool m_showShieldTexture = true;
    bool m_typing = false;
    // The drawn size, measured by whichever drawing thread needs it first (the map on the logic thread,
    // an interface widget on a frame worker, both in one frame) and emptied by the logic thread between
    // frames. The value stands alone, so relaxed order is enough.
    std::atomic<uint8_t> m_exactSize{0};
};
