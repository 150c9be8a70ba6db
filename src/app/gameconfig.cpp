// Reading the game setup over the built-in defaults, and resolving its fonts.
#include "app/gameconfig.h"

#include <array>
#include <variant>

#include "app/configmanager.h"
#include "app/publicconfig.h"
#include "core/logger.h"
#include "core/stringutils.h"
#include "markup/qxmldocument.h"
#include "resources/resourcemanager.h"
#include "text/fontmanager.h"

GameConfig g_gameConfig;

namespace {

constexpr char kDescriptorSeparator = '|';

// Every piece between separators, empty ones included, so that a field left out keeps its place.
std::vector<std::string> splitDescriptor(const std::string& text)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find(kDescriptorSeparator, start)) != std::string::npos; start = end + 1)
        parts.push_back(text.substr(start, end - start));
    parts.push_back(text.substr(start));
    return parts;
}

// A decimal integer: an optional "-" and at least one digit, within int.
bool parseInteger(const std::string& text, int& value)
{
    double number = 0.0;
    const bool hasDigit = text.find_first_of("0123456789") != std::string::npos;
    if (!hasDigit || text.find('.') != std::string::npos || !stdext::isNumber(text, number) || number > INT32_MAX ||
        number < INT32_MIN)
        return false;
    value = static_cast<int>(number);
    return true;
}

} // namespace

// One key of the setup file: the section it sits in ("game" for the direct children of "game"),
// its tag, and the field it sets.
struct GameConfigKeys
{
    using Field = std::variant<uint8_t GameConfig::*, uint16_t GameConfig::*, bool GameConfig::*,
                               double GameConfig::*, std::string GameConfig::*, Size GameConfig::*>;
    struct Key
    {
        std::string_view section;
        std::string_view tag;
        Field field;
    };

    static constexpr std::string_view kGame = "game";

    static inline const std::array kKeys{
        Key{kGame, "sprite-size", &GameConfig::m_spriteSize},
        Key{kGame, "draw-typing", &GameConfig::m_drawTyping},
        Key{kGame, "typing-icon", &GameConfig::m_typingIcon},
        Key{"map", "viewport", &GameConfig::m_mapViewPort},
        Key{"map", "max-z", &GameConfig::m_mapMaxZ},
        Key{"map", "sea-floor", &GameConfig::m_mapSeaFloor},
        Key{"map", "underground-floor", &GameConfig::m_mapUndergroundFloor},
        Key{"map", "aware-underground-floor-range", &GameConfig::m_mapAwareUndergroundFloorRange},
        Key{"map", "extended-view-ui", &GameConfig::m_extendedViewUI},
        Key{"tile", "max-elevation", &GameConfig::m_tileMaxElevation},
        Key{"tile", "max-things", &GameConfig::m_tileMaxThings},
        Key{"tile", "transparent-floor-view-range", &GameConfig::m_tileTransparentFloorViewRange},
        Key{"creature", "force-new-walking-formula", &GameConfig::m_forceNewWalkingFormula},
        Key{"creature", "shield-blink-ticks", &GameConfig::m_shieldBlinkTicks},
        Key{"creature", "volatile-square-duration", &GameConfig::m_volatileSquareDuration},
        Key{"creature", "adjust-creature-information-based-crop-size",
            &GameConfig::m_adjustCreatureInformationBasedCropSize},
        Key{"creature", "use-crop-size-for-ui-draw", &GameConfig::m_useCropSizeForUIDraw},
        Key{"creature", "diagonal-walk-speed", &GameConfig::m_creatureDiagonalWalkSpeed},
        Key{"creature", "draw-information-by-widget-beta", &GameConfig::m_drawInformationByWidget},
        Key{"player", "diagonal-walk-speed", &GameConfig::m_playerDiagonalWalkSpeed},
        Key{"render", "invisible-ticks-per-frame", &GameConfig::m_invisibleTicksPerFrame},
        Key{"render", "item-ticks-per-frame", &GameConfig::m_itemTicksPerFrame},
        Key{"render", "effect-ticks-per-frame", &GameConfig::m_effectTicksPerFrame},
        Key{"render", "missile-ticks-per-frame", &GameConfig::m_missileTicksPerFrame},
        Key{"render", "animated-text-duration", &GameConfig::m_animatedTextDuration},
        Key{"render", "static-duration-per-character", &GameConfig::m_staticDurationPerCharacter},
        Key{"render", "min-static-text-duration", &GameConfig::m_minStaticTextDuration},
    };

    // The sub-sections of "game".
    static constexpr std::array<std::string_view, 5> kSections{"map", "tile", "creature", "player", "render"};

    // The font keys of "font" and of the start-up configuration, by kind.
    struct FontKey
    {
        std::string_view tag;
        GameConfig::FontKind kind;
        std::string PublicConfig::Fonts::*publicField;
    };
    static inline const std::array kFontKeys{
        FontKey{"widget", GameConfig::WidgetTextFont, &PublicConfig::Fonts::widget},
        FontKey{"static-text", GameConfig::StaticTextFont, &PublicConfig::Fonts::staticText},
        FontKey{"animated-text", GameConfig::AnimatedTextFont, &PublicConfig::Fonts::animatedText},
        FontKey{"creature-text", GameConfig::CreatureTextFont, &PublicConfig::Fonts::creatureText},
        FontKey{"item-count", GameConfig::ItemCountFont, &PublicConfig::Fonts::itemCount},
    };

    // Integers of the narrow types keep their low bits, as the file's readers expect.
    template<typename T>
    static T narrow(const QXMLNode& node)
    {
        return static_cast<T>(node.value<int>());
    }

    static void set(GameConfig& config, const Field& field, const QXMLNode& node)
    {
        std::visit(
            [&](auto member) {
                using T = std::remove_reference_t<decltype(config.*member)>;
                if constexpr (std::is_same_v<T, uint8_t> || std::is_same_v<T, uint16_t>)
                    config.*member = narrow<T>(node);
                else
                    config.*member = node.value<T>();
            },
            field);
    }
};

GameConfig::GameConfig()
    : m_spriteSize(32), m_drawTyping(false), m_typingIcon(kDefaultTypingIcon),
      m_lastSupportedVersion(kDefaultLastSupportedVersion), m_mapViewPort(8, 6), m_mapMaxZ(15), m_mapSeaFloor(7),
      m_mapUndergroundFloor(8), m_mapAwareUndergroundFloorRange(2), m_extendedViewUI(false), m_tileMaxElevation(24),
      m_tileMaxThings(10), m_tileTransparentFloorViewRange(2), m_forceNewWalkingFormula(true),
      m_shieldBlinkTicks(500), m_volatileSquareDuration(1000), m_adjustCreatureInformationBasedCropSize(false),
      m_useCropSizeForUIDraw(true), m_creatureDiagonalWalkSpeed(3.0), m_drawInformationByWidget(false),
      m_playerDiagonalWalkSpeed(3.0), m_invisibleTicksPerFrame(500), m_itemTicksPerFrame(500),
      m_effectTicksPerFrame(75), m_missileTicksPerFrame(75), m_animatedTextDuration(1000),
      m_staticDurationPerCharacter(60), m_minStaticTextDuration(3000)
{
    m_fontSettings[CreatureTextFont] = kDefaultMapFont;
    m_fontSettings[AnimatedTextFont] = kDefaultMapFont;
    m_fontSettings[StaticTextFont] = kDefaultMapFont;
    m_fontSettings[WidgetTextFont] = kDefaultWidgetFont;
    m_fontSettings[ItemCountFont] = kDefaultItemCountFont;
}

void GameConfig::init()
{
    init(std::string(kSetupFile), &g_configs.getPublicConfig());
}

void GameConfig::init(const std::string& file, const PublicConfig* publicConfig)
{
    restoreDefaults();
    try {
        readSetup(file);
    } catch (const std::exception& e) {
        g_logger.error("Failed to read config qxml '{}': {}'", file, e.what());
    }
    // The first floor below the ground follows the ground floor unless the setup says otherwise.
    if (!m_undergroundFloorRead)
        m_mapUndergroundFloor = static_cast<uint8_t>(m_mapSeaFloor + 1);
    if (publicConfig)
        applyPublicFonts(*publicConfig);
}

void GameConfig::restoreDefaults()
{
    // The loaded fonts belong to loadFonts and terminate, and the last supported version to scripts.
    std::array<std::shared_ptr<BitmapFont>, FontKindCount> fonts = std::move(m_fonts);
    const uint16_t lastSupportedVersion = m_lastSupportedVersion;
    *this = GameConfig();
    m_fonts = std::move(fonts);
    m_lastSupportedVersion = lastSupportedVersion;
}

void GameConfig::readSetup(const std::string& file)
{
    const QXMLDocumentPtr doc = QXMLDocument::parse(ResourceManager::guessFilePath(file, kMarkupFileType));
    for (const QXMLNodePtr& node : doc->children()) {
        if (node->tag() == GameConfigKeys::kGame)
            readGame(node);
        else if (node->tag() == "font")
            readFonts(node);
    }
}

void GameConfig::readGame(const QXMLNodePtr& game)
{
    for (const QXMLNodePtr& child : game->children()) {
        std::string_view section = GameConfigKeys::kGame;
        for (const std::string_view sub : GameConfigKeys::kSections)
            if (child->tag() == sub)
                section = sub;
        readSection(section, child);
    }
}

void GameConfig::readSection(std::string_view section, const QXMLNodePtr& node)
{
    // A section node's children are its keys; a key directly under "game" is the node itself.
    const bool isKey = section == GameConfigKeys::kGame;
    const QXMLNodeList keys = isKey ? QXMLNodeList{node} : node->children();
    for (const QXMLNodePtr& key : keys) {
        for (const GameConfigKeys::Key& entry : GameConfigKeys::kKeys) {
            if (entry.section != section || entry.tag != key->tag())
                continue;
            GameConfigKeys::set(*this, entry.field, *key);
            if (entry.tag == "underground-floor")
                m_undergroundFloorRead = true;
        }
    }
}

void GameConfig::readFonts(const QXMLNodePtr& fonts)
{
    for (const QXMLNodePtr& child : fonts->children())
        for (const GameConfigKeys::FontKey& key : GameConfigKeys::kFontKeys)
            if (key.tag == child->tag())
                m_fontSettings[key.kind] = child->value();
}

void GameConfig::applyPublicFonts(const PublicConfig& publicConfig)
{
    for (const GameConfigKeys::FontKey& key : GameConfigKeys::kFontKeys) {
        const std::string& value = publicConfig.font.*key.publicField;
        if (!value.empty())
            m_fontSettings[key.kind] = value;
    }
}

void GameConfig::terminate()
{
    for (auto& font : m_fonts)
        font.reset();
}

std::string GameConfig::getFontName(FontKind kind) const
{
    const auto& font = m_fonts[kind];
    return font ? font->getName() : std::string();
}

std::string GameConfig::loadDescriptor(const std::string& setting) const
{
    if (setting.find(kDescriptorSeparator) == std::string::npos)
        return setting;
    const std::vector<std::string> parts = splitDescriptor(setting);
    if (parts.size() < 2)
        return setting;
    int size = 0;
    if (!parseInteger(parts[1], size)) {
        g_logger.debug("Invalid TTF size in font descriptor: {}", setting);
        return setting;
    }
    if (size <= 0) {
        g_logger.debug("TTF size must be > 0 in font descriptor: {}", setting);
        return setting;
    }
    int strokeWidth = 0;
    if (parts.size() > 2 && (!parseInteger(parts[2], strokeWidth) || strokeWidth < 0))
        strokeWidth = 0;
    Color strokeColor = Color::black;
    if (parts.size() > 3) {
        try {
            strokeColor = Color(std::string_view(parts[3]));
        } catch (const std::exception&) {
            g_logger.debug("Invalid stroke color in font descriptor: {}", setting);
            strokeColor = Color::black;
        }
    }
    std::string name = g_fonts.loadTTFFont(parts[0], size, strokeWidth, strokeColor);
    return name.empty() ? setting : name;
}

void GameConfig::loadFonts()
{
    for (int kind = 0; kind < FontKindCount; ++kind)
        m_fontSettings[kind] = loadDescriptor(m_fontSettings[kind]);
    for (int kind = 0; kind < FontKindCount; ++kind)
        m_fonts[kind] = g_fonts.getFont(m_fontSettings[kind]);
    if (m_fonts[WidgetTextFont])
        g_fonts.setDefaultWidgetFont(m_fonts[WidgetTextFont]);
}
