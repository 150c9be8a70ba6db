// Reading "config.ini" with inih's C parser and a handler of our own: section and key names are
// compared exactly as written, and a key given twice keeps its last value (never the two joined).
#include "app/publicconfig.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <optional>
#include <string>

#include <ini.h>

namespace {

enum class Field { MaxAtlasSize, MapAtlasSize, ForegroundAtlasSize, Widget, StaticText, AnimatedText, CreatureText, ItemCount };

struct Key
{
    const char* section;
    const char* name;
    Field field;
};

// In the order the fields are set.
constexpr std::array kKeys{
    Key{"graphics", "maxAtlasSize", Field::MaxAtlasSize},
    Key{"graphics", "mapAtlasSize", Field::MapAtlasSize},
    Key{"graphics", "foregroundAtlasSize", Field::ForegroundAtlasSize},
    Key{"font", "widget", Field::Widget},
    Key{"font", "static-text", Field::StaticText},
    Key{"font", "animated-text", Field::AnimatedText},
    Key{"font", "creature-text", Field::CreatureText},
    Key{"font", "item-count", Field::ItemCount},
};

// The last value the parser handed over for each key of kKeys.
using Values = std::array<std::optional<std::string>, kKeys.size()>;

int collect(void* user, const char* section, const char* name, const char* value)
{
    // Without a name or a value (a section start or a bare name, where the library allows them)
    // there is nothing to keep.
    if (!section || !name || !value)
        return 1;
    auto& values = *static_cast<Values*>(user);
    for (size_t i = 0; i < kKeys.size(); ++i) {
        if (std::strcmp(kKeys[i].section, section) == 0 && std::strcmp(kKeys[i].name, name) == 0)
            values[i] = value;
    }
    // Keys of no interest are not errors: the result only reports lines the parser could not read.
    return 1;
}

// The integer as inih reads one: optional sign, then decimal, 0x hexadecimal or leading-zero octal
// digits; none leaves the field as it is.
std::optional<long> integerOf(const std::string& text)
{
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 0);
    if (end == text.c_str())
        return std::nullopt;
    return value;
}

// Stored in 16 bits as the text asks: higher bits are dropped.
int16_t lowBits(long value)
{
    return static_cast<int16_t>(static_cast<unsigned long>(value) & 0xFFFFu);
}

uint16_t maxAtlasSizeOf(long value)
{
    // The sizes are compared and capped by the graphics set-up; a value that wrapped to a small or
    // zero size would make every atlas unusable, so the range is clamped instead.
    const long clamped = std::clamp<long>(value, PublicConfig::kMinMaxAtlasSize, std::numeric_limits<uint16_t>::max());
    return static_cast<uint16_t>(clamped);
}

} // namespace

int PublicConfig::parse(std::string_view text)
{
    Values values;
    // The parser reads a zero-terminated text.
    const std::string terminated(text);
    const int result = ini_parse_string(terminated.c_str(), collect, &values);
    if (result < 0)
        return result;

    for (size_t i = 0; i < kKeys.size(); ++i) {
        if (!values[i])
            continue;
        const std::string& value = *values[i];
        switch (kKeys[i].field) {
        case Field::MaxAtlasSize:
            if (const auto number = integerOf(value))
                graphics.maxAtlasSize = maxAtlasSizeOf(*number);
            break;
        case Field::MapAtlasSize:
            if (const auto number = integerOf(value))
                graphics.mapAtlasSize = lowBits(*number);
            break;
        case Field::ForegroundAtlasSize:
            if (const auto number = integerOf(value))
                graphics.foregroundAtlasSize = lowBits(*number);
            break;
        case Field::Widget: font.widget = value; break;
        case Field::StaticText: font.staticText = value; break;
        case Field::AnimatedText: font.animatedText = value; break;
        case Field::CreatureText: font.creatureText = value; break;
        case Field::ItemCount: font.itemCount = value; break;
        }
    }
    return result;
}
