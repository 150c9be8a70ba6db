// Reading "config.ini" with inih.
#include "app/publicconfig.h"

#include <algorithm>
#include <limits>
#include <string>

#include <INIReader.h>

namespace {

constexpr const char* kGraphics = "graphics";
constexpr const char* kFont = "font";

// Stored in 16 bits as the text asks: higher bits are dropped.
template<class T>
T lowBits(long value)
{
    return static_cast<T>(static_cast<unsigned long>(value) & 0xFFFFu);
}

uint16_t maxAtlasSizeOf(long value)
{
    // The sizes are compared and capped by the graphics set-up; a value that wrapped to a small or
    // zero size would make every atlas unusable, so the range is clamped instead.
    const long clamped = std::clamp<long>(value, PublicConfig::kMinMaxAtlasSize, std::numeric_limits<uint16_t>::max());
    return static_cast<uint16_t>(clamped);
}

void readFont(const INIReader& reader, const char* key, std::string& field)
{
    field = reader.Get(kFont, key, field);
}

} // namespace

int PublicConfig::parse(std::string_view text)
{
    const INIReader reader(text.data(), text.size());
    const int result = reader.ParseError();
    if (result < 0)
        return result;

    graphics.maxAtlasSize = maxAtlasSizeOf(reader.GetInteger(kGraphics, "maxAtlasSize", graphics.maxAtlasSize));
    graphics.mapAtlasSize = lowBits<int16_t>(reader.GetInteger(kGraphics, "mapAtlasSize", graphics.mapAtlasSize));
    graphics.foregroundAtlasSize =
        lowBits<int16_t>(reader.GetInteger(kGraphics, "foregroundAtlasSize", graphics.foregroundAtlasSize));

    readFont(reader, "widget", font.widget);
    readFont(reader, "static-text", font.staticText);
    readFont(reader, "animated-text", font.animatedText);
    readFont(reader, "creature-text", font.creatureText);
    readFont(reader, "item-count", font.itemCount);
    return result;
}
