// The game setup: "/data/setup" over the built-in defaults, the fonts of the start-up configuration
// and the font descriptors that loadFonts turns into TrueType fonts.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/gameconfig.h"
#include "app/publicconfig.h"
#include "core/logger.h"
#include "resources/vfsfixture.h"
#include "text/fontmanager.h"
#include "../text/fontfiles.h"

class GameConfigTest : public VfsTest
{
protected:
    void writeSetup(const std::string& text) { m_tmp.write("work/data/setup.qxml", text); }
    static std::size_t logMark() { return g_logger.getHistory().size(); }
    static std::vector<std::string> messagesSince(std::size_t mark, Fw::LogLevel level)
    {
        std::vector<std::string> out;
        const auto& history = g_logger.getHistory();
        for (std::size_t i = mark; i < history.size(); ++i)
            if (history[i].level == level)
                out.push_back(history[i].message);
        return out;
    }
};

TEST_F(GameConfigTest, DefaultsWithoutASetupFile)
{
    GameConfig config;
    PublicConfig publicConfig;
    publicConfig.font.widget = "ini-widget";
    const std::size_t mark = logMark();
    config.init(std::string(GameConfig::kSetupFile), &publicConfig);
    const auto errors = messagesSince(mark, Fw::LogError);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Failed to read config qxml '/data/setup': ", 0), 0u) << errors[0];
    EXPECT_EQ(errors[0].back(), '\'');

    EXPECT_EQ(config.getSpriteSize(), 32);
    EXPECT_FALSE(config.isDrawingTyping());
    EXPECT_EQ(config.getTypingIcon(), "/images/game/console/typing");
    EXPECT_EQ(config.getMapViewPort(), Size(8, 6));
    EXPECT_EQ(config.getMapMaxZ(), 15);
    EXPECT_EQ(config.getMapSeaFloor(), 7);
    EXPECT_EQ(config.getMapUndergroundFloor(), 8) << "the first floor below the ground floor";
    EXPECT_EQ(config.getMapAwareUndergroundFloorRange(), 2);
    EXPECT_EQ(config.getTileMaxElevation(), 24);
    EXPECT_EQ(config.getTileMaxThings(), 10);
    EXPECT_EQ(config.getTileTransparentFloorViewRange(), 2);
    EXPECT_TRUE(config.isForcingNewWalkingFormula());
    EXPECT_EQ(config.getShieldBlinkTicks(), 500);
    EXPECT_EQ(config.getVolatileSquareDuration(), 1000);
    EXPECT_FALSE(config.isAdjustCreatureInformationBasedCropSize());
    EXPECT_TRUE(config.isUseCropSizeForUIDraw());
    EXPECT_DOUBLE_EQ(config.getCreatureDiagonalWalkSpeed(), 3.0);
    EXPECT_DOUBLE_EQ(config.getPlayerDiagonalWalkSpeed(), 3.0);
    EXPECT_FALSE(config.isDrawingInformationByWidget());
    EXPECT_EQ(config.getInvisibleTicksPerFrame(), 500);
    EXPECT_EQ(config.getItemTicksPerFrame(), 500);
    EXPECT_EQ(config.getEffectTicksPerFrame(), 75);
    EXPECT_EQ(config.getMissileTicksPerFrame(), 75);
    EXPECT_EQ(config.getAnimatedTextDuration(), 1000);
    EXPECT_EQ(config.getStaticDurationPerCharacter(), 60);
    EXPECT_EQ(config.getMinStaticTextDuration(), 3000);
    EXPECT_EQ(config.getLastSupportedVersion(), 740);

    EXPECT_EQ(config.getFontSetting(GameConfig::WidgetTextFont), "ini-widget") << "config.ini still applies";
    EXPECT_EQ(config.getFontSetting(GameConfig::CreatureTextFont), "verdana-11px-rounded");
    EXPECT_EQ(config.getFontSetting(GameConfig::ItemCountFont), "verdana-8px-rounded");
    EXPECT_EQ(config.getCreatureNameFontName(), "") << "nothing loaded yet";
}

TEST_F(GameConfigTest, SetupFileSuppliesItsValues)
{
    writeSetup("game\n"
               "  sprite-size: 300\n"
               "  draw-typing: true\n"
               "  typing-icon: /images/typing\n"
               "  map\n"
               "    viewport: 10 7\n"
               "    max-z: 20\n"
               "    sea-floor: 9\n"
               "    extended-view-ui: true\n"
               "  tile\n"
               "    max-elevation: 30\n"
               "    max-things: 12\n"
               "  creature\n"
               "    shield-blink-ticks: 70000\n"
               "    diagonal-walk-speed: 2.5\n"
               "    draw-information-by-widget-beta: true\n"
               "  player\n"
               "    diagonal-walk-speed: 1.5\n"
               "  render\n"
               "    effect-ticks-per-frame: 100\n"
               "  unknown-key: 1\n"
               "font\n"
               "  widget: my-widget\n"
               "  creature-text: my-creature\n"
               "map\n"
               "  max-z: 3\n");
    GameConfig config;
    PublicConfig publicConfig;
    publicConfig.font.creatureText = "ini-creature";
    const std::size_t mark = logMark();
    config.init("/data/setup", &publicConfig);
    EXPECT_TRUE(messagesSince(mark, Fw::LogError).empty());

    EXPECT_EQ(config.getSpriteSize(), 44) << "300 in 8 bits";
    EXPECT_TRUE(config.isDrawingTyping());
    EXPECT_EQ(config.getTypingIcon(), "/images/typing");
    EXPECT_EQ(config.getMapViewPort(), Size(10, 7));
    EXPECT_EQ(config.getMapMaxZ(), 20) << "a map node outside game is ignored";
    EXPECT_EQ(config.getMapSeaFloor(), 9);
    EXPECT_EQ(config.getMapUndergroundFloor(), 10) << "follows the sea floor when not given";
    EXPECT_TRUE(config.isExtendedViewUI());
    EXPECT_EQ(config.getTileMaxElevation(), 30);
    EXPECT_EQ(config.getTileMaxThings(), 12);
    EXPECT_EQ(config.getShieldBlinkTicks(), static_cast<uint16_t>(70000));
    EXPECT_DOUBLE_EQ(config.getCreatureDiagonalWalkSpeed(), 2.5);
    EXPECT_DOUBLE_EQ(config.getPlayerDiagonalWalkSpeed(), 1.5);
    EXPECT_TRUE(config.isDrawingInformationByWidget());
    EXPECT_EQ(config.getEffectTicksPerFrame(), 100);
    EXPECT_EQ(config.getItemTicksPerFrame(), 500) << "missing keys keep their defaults";
    EXPECT_EQ(config.getFontSetting(GameConfig::WidgetTextFont), "my-widget");
    EXPECT_EQ(config.getFontSetting(GameConfig::CreatureTextFont), "ini-creature") << "config.ini wins";
    EXPECT_EQ(config.getFontSetting(GameConfig::StaticTextFont), "verdana-11px-rounded");
}

TEST_F(GameConfigTest, AValueThatDoesNotCastStopsTheReading)
{
    writeSetup("game\n"
               "  sprite-size: 64\n"
               "  map\n"
               "    sea-floor: 5\n"
               "    underground-floor: 4\n"
               "    max-z: deep\n"
               "    aware-underground-floor-range: 9\n"
               "  tile\n"
               "    max-things: 99\n"
               "font\n"
               "  widget: never-read\n");
    GameConfig config;
    const std::size_t mark = logMark();
    config.init("/data/setup", nullptr);
    const auto errors = messagesSince(mark, Fw::LogError);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Failed to read config qxml '/data/setup': "), std::string::npos);
    EXPECT_NE(errors[0].find("deep"), std::string::npos) << errors[0];
    EXPECT_EQ(config.getSpriteSize(), 64);
    EXPECT_EQ(config.getMapSeaFloor(), 5);
    EXPECT_EQ(config.getMapUndergroundFloor(), 4) << "given by the file";
    EXPECT_EQ(config.getMapMaxZ(), 15);
    EXPECT_EQ(config.getMapAwareUndergroundFloorRange(), 2);
    EXPECT_EQ(config.getTileMaxThings(), 10);
    EXPECT_EQ(config.getFontSetting(GameConfig::WidgetTextFont), "verdana-11px-antialised");
}

TEST_F(GameConfigTest, AnotherInitStartsFromTheDefaults)
{
    writeSetup("game\n"
               "  sprite-size: 64\n"
               "  map\n"
               "    sea-floor: 5\n"
               "    underground-floor: 3\n"
               "font\n"
               "  widget: first-widget\n");
    GameConfig config;
    PublicConfig publicConfig;
    publicConfig.font.itemCount = "first-count";
    config.setLastSupportedVersion(860);
    config.init("/data/setup", &publicConfig);
    ASSERT_EQ(config.getSpriteSize(), 64);
    ASSERT_EQ(config.getMapUndergroundFloor(), 3);

    writeSetup("game\n"
               "  map\n"
               "    sea-floor: 6\n");
    config.init("/data/setup", nullptr);
    EXPECT_EQ(config.getSpriteSize(), 32) << "not kept from the first setup";
    EXPECT_EQ(config.getMapSeaFloor(), 6);
    EXPECT_EQ(config.getMapUndergroundFloor(), 7) << "follows the new sea floor again";
    EXPECT_EQ(config.getFontSetting(GameConfig::WidgetTextFont), "verdana-11px-antialised");
    EXPECT_EQ(config.getFontSetting(GameConfig::ItemCountFont), "verdana-8px-rounded");
    EXPECT_EQ(config.getLastSupportedVersion(), 860) << "set by scripts, not by the setup";
}

TEST_F(GameConfigTest, LoadFontsKeepsUnusableDescriptorsAndNamesWithoutFonts)
{
    writeSetup("font\n"
               "  animated-text: /fonts/sans.ttf|0\n"
               "  static-text: /fonts/sans.ttf|big\n"
               "  widget: /fonts/sans.ttf\n");
    g_fonts.clearFonts();
    GameConfig config;
    config.init("/data/setup", nullptr);
    EXPECT_EQ(config.getCreatureNameFontName(), "") << "before loadFonts";

    config.loadFonts();
    // Descriptor problems are reported at debug level (which the logger's history never keeps) and
    // leave the string for the font manager to report as an unknown name.
    EXPECT_EQ(config.getFontSetting(GameConfig::AnimatedTextFont), "/fonts/sans.ttf|0");
    EXPECT_EQ(config.getFontSetting(GameConfig::StaticTextFont), "/fonts/sans.ttf|big");
    EXPECT_EQ(config.getFontSetting(GameConfig::WidgetTextFont), "/fonts/sans.ttf") << "no size: not a descriptor";
    EXPECT_FALSE(config.getWidgetTextFont()) << "no fonts and no default font";
    EXPECT_EQ(config.getWidgetTextFontName(), "");
}

// The TrueType path with the real font manager: the system's DejaVu Sans in a work directory.
TEST(GameConfigFontTest, DescriptorLoadsTheTrueTypeFontAndNamesResolve)
{
    if (!std::filesystem::exists(texttest::kDejaVuSans))
        GTEST_SKIP() << "no DejaVu Sans on this system";
    texttest::FontFiles files;
    ASSERT_TRUE(files.mounted());
    files.write("data/setup.qxml", "font\n"
                                   "  creature-text: /data/fonts/ttf/DejaVuSans.ttf|16|1|red\n"
                                   "  static-text: /data/fonts/ttf/DejaVuSans.ttf|0\n"
                                   "  widget: /data/fonts/ttf/DejaVuSans.ttf|12|-3|\n"
                                   "  item-count: unknown-font\n");
    GameConfig config;
    config.init("/data/setup", nullptr);
    config.loadFonts();

    EXPECT_EQ(config.getFontSetting(GameConfig::CreatureTextFont), "DejaVuSans_16_s1_ff0000ff")
        << "the descriptor is replaced by the loaded font's name";
    EXPECT_EQ(config.getCreatureNameFontName(), "DejaVuSans_16_s1_ff0000ff");
    EXPECT_EQ(config.getWidgetTextFontName(), "DejaVuSans_12") << "a negative stroke width gives 0";
    EXPECT_EQ(g_fonts.getDefaultWidgetFont(), config.getWidgetTextFont());
    EXPECT_EQ(config.getFontSetting(GameConfig::StaticTextFont), "/data/fonts/ttf/DejaVuSans.ttf|0");
    // Unknown names get the manager's default font: the first one loaded.
    EXPECT_EQ(config.getStaticTextFontName(), "DejaVuSans_16_s1_ff0000ff");
    EXPECT_EQ(config.getFontName(GameConfig::ItemCountFont), "DejaVuSans_16_s1_ff0000ff");

    config.terminate();
    EXPECT_FALSE(config.getCreatureNameFont());
    EXPECT_EQ(config.getCreatureNameFontName(), "");
}
