// The game setup: constants of the game world and its presentation that a game data package may
// change ("/data/setup"), and the fonts of map and widget texts.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/color.h"
#include "core/size.h"
#include "markup/qxmlnode.h"

struct PublicConfig;
class BitmapFont;

// Written during start-up before the loops run, and by loadFonts on the logic thread; read from any
// thread without locks afterwards.
class GameConfig
{
public:
    static constexpr std::string_view kSetupFile = "/data/setup";
    static constexpr std::string_view kMarkupFileType = "qxml";
    static constexpr std::string_view kDefaultMapFont = "verdana-11px-rounded";
    static constexpr std::string_view kDefaultWidgetFont = "verdana-11px-antialised";
    static constexpr std::string_view kDefaultItemCountFont = "verdana-8px-rounded";
    static constexpr std::string_view kDefaultTypingIcon = "/images/game/console/typing";
    static constexpr uint16_t kDefaultLastSupportedVersion = 740;

    // The five kinds of text font, in the order loadFonts resolves them.
    enum FontKind : uint8_t
    {
        CreatureTextFont = 0,
        AnimatedTextFont,
        StaticTextFont,
        WidgetTextFont,
        ItemCountFont,
        FontKindCount
    };

    GameConfig();

    // Reads the setup file over the built-in defaults (not over what an earlier init read), then
    // applies the fonts of the start-up configuration. Errors are logged; what was read before one
    // stays.
    void init();
    // The same from a given file and start-up configuration (tests, tools).
    void init(const std::string& file, const PublicConfig* publicConfig);
    // Drops the five font references.
    void terminate();
    // Loads the TrueType fonts that font strings describe ("file|size|stroke width|stroke colour"),
    // takes the five fonts from the font manager (its default font for unknown names) and makes the
    // widget text font the default widget font. Logic thread (scripts).
    void loadFonts();

    // Game.
    uint8_t getSpriteSize() const { return m_spriteSize; }
    bool isDrawingTyping() const { return m_drawTyping; }
    const std::string& getTypingIcon() const { return m_typingIcon; }
    uint16_t getLastSupportedVersion() const { return m_lastSupportedVersion; }
    void setLastSupportedVersion(uint16_t version) { m_lastSupportedVersion = version; }

    // Map.
    const Size& getMapViewPort() const { return m_mapViewPort; }
    uint8_t getMapMaxZ() const { return m_mapMaxZ; }
    uint8_t getMapSeaFloor() const { return m_mapSeaFloor; }
    uint8_t getMapUndergroundFloor() const { return m_mapUndergroundFloor; }
    uint8_t getMapAwareUndergroundFloorRange() const { return m_mapAwareUndergroundFloorRange; }
    bool isExtendedViewUI() const { return m_extendedViewUI; }

    // Tile.
    uint8_t getTileMaxElevation() const { return m_tileMaxElevation; }
    uint8_t getTileMaxThings() const { return m_tileMaxThings; }
    uint8_t getTileTransparentFloorViewRange() const { return m_tileTransparentFloorViewRange; }

    // Creature and player.
    bool isForcingNewWalkingFormula() const { return m_forceNewWalkingFormula; }
    uint16_t getShieldBlinkTicks() const { return m_shieldBlinkTicks; }
    uint16_t getVolatileSquareDuration() const { return m_volatileSquareDuration; }
    bool isAdjustCreatureInformationBasedCropSize() const { return m_adjustCreatureInformationBasedCropSize; }
    bool isUseCropSizeForUIDraw() const { return m_useCropSizeForUIDraw; }
    double getCreatureDiagonalWalkSpeed() const { return m_creatureDiagonalWalkSpeed; }
    bool isDrawingInformationByWidget() const { return m_drawInformationByWidget; }
    double getPlayerDiagonalWalkSpeed() const { return m_playerDiagonalWalkSpeed; }

    // Render.
    uint16_t getInvisibleTicksPerFrame() const { return m_invisibleTicksPerFrame; }
    uint16_t getItemTicksPerFrame() const { return m_itemTicksPerFrame; }
    uint16_t getEffectTicksPerFrame() const { return m_effectTicksPerFrame; }
    uint16_t getMissileTicksPerFrame() const { return m_missileTicksPerFrame; }
    uint16_t getAnimatedTextDuration() const { return m_animatedTextDuration; }
    uint16_t getStaticDurationPerCharacter() const { return m_staticDurationPerCharacter; }
    uint16_t getMinStaticTextDuration() const { return m_minStaticTextDuration; }

    // Fonts: the strings of the setup (and the start-up configuration), the fonts loadFonts took
    // for them (null until then) and those fonts' names ("" while none is loaded).
    const std::string& getFontSetting(FontKind kind) const { return m_fontSettings[kind]; }
    const std::shared_ptr<BitmapFont>& getFont(FontKind kind) const { return m_fonts[kind]; }
    // A font made in code (tests, tools) in place of the one loadFonts would take.
    void setFont(FontKind kind, std::shared_ptr<BitmapFont> font) { m_fonts[kind] = std::move(font); }
    std::string getFontName(FontKind kind) const;
    const std::shared_ptr<BitmapFont>& getCreatureNameFont() const { return m_fonts[CreatureTextFont]; }
    const std::shared_ptr<BitmapFont>& getAnimatedTextFont() const { return m_fonts[AnimatedTextFont]; }
    const std::shared_ptr<BitmapFont>& getStaticTextFont() const { return m_fonts[StaticTextFont]; }
    const std::shared_ptr<BitmapFont>& getWidgetTextFont() const { return m_fonts[WidgetTextFont]; }
    const std::shared_ptr<BitmapFont>& getItemCountFont() const { return m_fonts[ItemCountFont]; }
    std::string getCreatureNameFontName() const { return getFontName(CreatureTextFont); }
    std::string getAnimatedTextFontName() const { return getFontName(AnimatedTextFont); }
    std::string getStaticTextFontName() const { return getFontName(StaticTextFont); }
    std::string getWidgetTextFontName() const { return getFontName(WidgetTextFont); }

private:
    friend struct GameConfigKeys;

    // Every value the setup and the start-up configuration set back to its built-in default.
    void restoreDefaults();
    void readSetup(const std::string& file);
    void readGame(const QXMLNodePtr& game);
    void readSection(std::string_view section, const QXMLNodePtr& node);
    void readFonts(const QXMLNodePtr& fonts);
    void applyPublicFonts(const PublicConfig& publicConfig);
    // Loads the TrueType font a descriptor names and returns the loaded font's name; the descriptor
    // itself when it is not one or cannot be used.
    std::string loadDescriptor(const std::string& setting) const;

    uint8_t m_spriteSize;
    bool m_drawTyping;
    std::string m_typingIcon;
    uint16_t m_lastSupportedVersion;

    Size m_mapViewPort;
    uint8_t m_mapMaxZ;
    uint8_t m_mapSeaFloor;
    uint8_t m_mapUndergroundFloor;
    uint8_t m_mapAwareUndergroundFloorRange;
    bool m_extendedViewUI;

    uint8_t m_tileMaxElevation;
    uint8_t m_tileMaxThings;
    uint8_t m_tileTransparentFloorViewRange;

    bool m_forceNewWalkingFormula;
    uint16_t m_shieldBlinkTicks;
    uint16_t m_volatileSquareDuration;
    bool m_adjustCreatureInformationBasedCropSize;
    bool m_useCropSizeForUIDraw;
    double m_creatureDiagonalWalkSpeed;
    bool m_drawInformationByWidget;
    double m_playerDiagonalWalkSpeed;

    uint16_t m_invisibleTicksPerFrame;
    uint16_t m_itemTicksPerFrame;
    uint16_t m_effectTicksPerFrame;
    uint16_t m_missileTicksPerFrame;
    uint16_t m_animatedTextDuration;
    uint16_t m_staticDurationPerCharacter;
    uint16_t m_minStaticTextDuration;

    std::array<std::string, FontKindCount> m_fontSettings;
    std::array<std::shared_ptr<BitmapFont>, FontKindCount> m_fonts;
    // Whether the file set underground-floor itself; otherwise it follows the sea floor.
    bool m_undergroundFloorRead = false;
};

extern GameConfig g_gameConfig;
