// The start-up configuration: INI text to atlas sizes and fonts.
#include <gtest/gtest.h>

#include <string>

#include "app/publicconfig.h"

namespace {

struct AtlasCase
{
    const char* text;
    uint16_t maxAtlas;
    int16_t mapAtlas;
    int16_t foregroundAtlas;
};

TEST(PublicConfigTest, AtlasSizesFollowTheirRules)
{
    const AtlasCase cases[] = {
        {"", 8192, 0, 2048},
        {"[graphics]\nmaxAtlasSize=1024\n", 2048, 0, 2048},
        {"[graphics]\nmaxAtlasSize=2049\n", 2049, 0, 2048},
        {"[graphics]\nmaxAtlasSize=-5\n", 2048, 0, 2048},
        {"[graphics]\nmaxAtlasSize=4096\n", 4096, 0, 2048},
        {"[graphics]\nmaxAtlasSize=0x4000\n", 16384, 0, 2048},
        {"[graphics]\nmaxAtlasSize=010000\n", 4096, 0, 2048}, // octal after a leading zero
        // Past the 16-bit range the largest size is kept rather than a wrapped, smaller one.
        {"[graphics]\nmaxAtlasSize=65536\n", 65535, 0, 2048},
        {"[graphics]\nmaxAtlasSize=large\n", 8192, 0, 2048},
        {"[graphics]\nmapAtlasSize=word\n", 8192, 0, 2048},
        {"[graphics]\nmapAtlasSize=4096\nforegroundAtlasSize=0\n", 8192, 4096, 0},
        // Stored in 16 bits: the higher bits are dropped.
        {"[graphics]\nmapAtlasSize=40000\nforegroundAtlasSize=70000\n", 8192, -25536, 4464},
        // A key outside its section is ignored.
        {"[font]\nmaxAtlasSize=4096\n", 8192, 0, 2048},
        // Section and key names match only as written.
        {"[Graphics]\nmaxAtlasSize=4096\n", 8192, 0, 2048},
        {"[graphics]\nMaxAtlasSize=4096\nMAPATLASSIZE=4096\n", 8192, 0, 2048},
        {"[GRAPHICS]\nforegroundatlassize=0\n", 8192, 0, 2048},
        // A key given twice keeps its last value; a later word that is no number keeps the field.
        {"[graphics]\nmaxAtlasSize=4096\nmaxAtlasSize=16384\n", 16384, 0, 2048},
        {"[graphics]\nmapAtlasSize=512\nmapAtlasSize=word\n", 8192, 0, 2048},
        // The integer is the leading number, as the library reads it.
        {"[graphics]\nmaxAtlasSize=4096px\n", 4096, 0, 2048},
        {"[graphics]\nmaxAtlasSize=+4096\n", 4096, 0, 2048},
    };
    for (const AtlasCase& c : cases) {
        PublicConfig config;
        EXPECT_GE(config.parse(c.text), 0) << c.text;
        EXPECT_EQ(config.graphics.maxAtlasSize, c.maxAtlas) << c.text;
        EXPECT_EQ(config.graphics.mapAtlasSize, c.mapAtlas) << c.text;
        EXPECT_EQ(config.graphics.foregroundAtlasSize, c.foregroundAtlas) << c.text;
    }
}

TEST(PublicConfigTest, FontSectionAloneSetsFontsAndKeepsSizes)
{
    PublicConfig config;
    EXPECT_EQ(config.parse("[font]\nwidget=verdana-11px\nstatic-text=terminus\nanimated-text=a\n"
                           "creature-text=c\nitem-count=i\n"),
              0);
    EXPECT_EQ(config.font.widget, "verdana-11px");
    EXPECT_EQ(config.font.staticText, "terminus");
    EXPECT_EQ(config.font.animatedText, "a");
    EXPECT_EQ(config.font.creatureText, "c");
    EXPECT_EQ(config.font.itemCount, "i");
    EXPECT_EQ(config.graphics.maxAtlasSize, PublicConfig::kDefaultMaxAtlasSize);
    EXPECT_EQ(config.graphics.foregroundAtlasSize, PublicConfig::kDefaultForegroundAtlasSize);
}

TEST(PublicConfigTest, RepeatedFontKeepsItsLastValueAndNamesMatchAsWritten)
{
    PublicConfig config;
    EXPECT_EQ(config.parse("[font]\nwidget=a\nwidget=b\nStatic-Text=x\n[Font]\nitem-count=y\n"), 0);
    EXPECT_EQ(config.font.widget, "b") << "a repeated key is not joined with the earlier value";
    EXPECT_EQ(config.font.staticText, "");
    EXPECT_EQ(config.font.itemCount, "");
}

TEST(PublicConfigTest, SyntaxErrorOnOneLineKeepsTheRest)
{
    PublicConfig config;
    const int result = config.parse("[graphics]\nmaxAtlasSize=4096\nthis line has no equals sign\n[font]\nwidget=w\n");
    EXPECT_GT(result, 0) << "the line of the first error";
    EXPECT_EQ(config.graphics.maxAtlasSize, 4096);
    EXPECT_EQ(config.font.widget, "w");
}

} // namespace
