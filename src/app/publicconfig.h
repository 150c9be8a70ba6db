// The start-up configuration "config.ini": atlas sizes and text fonts, read once before any script
// runs and kept for the whole run.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Written on the main thread during start-up, read-only afterwards (any thread may read it then).
struct PublicConfig
{
    static constexpr uint16_t kDefaultMaxAtlasSize = 8192;
    // maxAtlasSize never goes below this.
    static constexpr uint16_t kMinMaxAtlasSize = 2048;
    static constexpr int16_t kDefaultMapAtlasSize = 0;
    static constexpr int16_t kDefaultForegroundAtlasSize = 2048;

    struct Fonts
    {
        // Empty: not set, the game setup's font of that kind stays in force.
        std::string widget;
        std::string staticText;
        std::string animatedText;
        std::string creatureText;
        std::string itemCount;
    };

    struct Graphics
    {
        uint16_t maxAtlasSize = kDefaultMaxAtlasSize;
        // 0: the graphics default size.
        int16_t mapAtlasSize = kDefaultMapAtlasSize;
        int16_t foregroundAtlasSize = kDefaultForegroundAtlasSize;
    };

    Graphics graphics;
    Fonts font;

    // Sets the fields found in INI text; missing keys and values that are not integers where one is
    // needed leave the field as it is. Returns the parser's result: negative when it could not
    // process the text at all (then nothing was set), otherwise 0 or the first line with a syntax
    // error.
    int parse(std::string_view text);
};
