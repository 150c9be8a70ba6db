// Client values read from script values by the call bodies: numbers at their widths, positions,
// outfits under the game's features, number arrays and client enumerations, each case with what it
// gives or that it is refused.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "client/script/worldreaders.h"
#include "worldfixture.h"

namespace {

// Checks conversions from script values by sending them through real script calls. SetUp binds one
// global function per client type; each takes the converted value and returns it as text.
// outcome() runs a call expression under pcall and gives back either that text or the script type
// named in the cast error, so accepted and refused values can sit in one table of strings. The
// binds need the script state that the base SetUp opens, so that call comes first.
class WorldReadersTest : public worldtest::WorldTest
{
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        // to_string has no overload for 8-bit integers; the value is promoted to int and printed
        // as a number, not as a character.
        bind<uint8_t>("u8", [](uint8_t v) { return std::to_string(v); });
        bind<uint16_t>("u16", [](uint16_t v) { return std::to_string(v); });
        bind<uint64_t>("u64", [](uint64_t v) { return std::to_string(v); });
        bind<ThingCategory>("category", [](ThingCategory v) { return std::to_string(static_cast<int>(v)); });
        bind<Position>("position", [](const Position& p) { return fmt::format("{} {} {}", p.x, p.y, p.z); });
        bind<Color>("color", [](const Color& c) { return fmt::format("{} {} {} {}", c.r(), c.g(), c.b(), c.a()); });
        // Prints edges, not sizes, and the right and bottom edges are inclusive: x 10 with width
        // 30 gives 39. A rectangle of no size at 5, 5 therefore prints 5 5 4 4.
        bind<Rect>("rect", [](const Rect& r) {
            return fmt::format("{} {} {} {}", r.left(), r.top(), r.right(), r.bottom());
        });
        // The separator follows each id, so skipped entries leave no gap: {1, 'x', 3} prints as
        // 1;3;.
        bind<std::vector<uint16_t>>("ids", [](const std::vector<uint16_t>& ids) {
            std::string text;
            for (uint16_t id : ids)
                text += std::to_string(id) + ";";
            return text;
        });
        bind<Outfit>("outfit", [](const Outfit& o) {
            return fmt::format("category {} type {} aux {} addons {} head {} color {} {} {} {} mount {} wings {} "
                               "shader '{}'",
                               static_cast<int>(o.getCategory()), o.getId(), o.getAuxId(), o.getAddons(), o.getHead(),
                               o.getHeadColor().r(), o.getHeadColor().g(), o.getHeadColor().b(),
                               o.getHeadColor().a(), o.getMount(), o.getWing(), o.getShader());
        });
    }

    // T is named by the caller and F is deduced. The wrapper's const T& parameter is what selects
    // the conversion under test, and describe is copied into it, so it outlives this call.
    template<class T, class F>
    void bind(const char* name, F describe)
    {
        g_lua.bindScriptGlobalFunction(name, [describe](const T& value) { return describe(value); });
    }

    // The description a call gives, or "refused <script type>" for its cast error.
    std::string outcome(const std::string& call)
    {
        // pcall turns a refused argument into a normal result, so the chunk yields one string:
        // u8(300) gives true|44, and a failed call gives false| followed by the error message.
        const std::string code = "local ok, r = pcall(function() return " + call + " end) return tostring(ok) .. '|' .. tostring(r)";
        EXPECT_EQ(luaL_loadbuffer(g_lua.getState(), code.data(), code.size(), "readers"), 0);
        g_lua.protectedCall(0, 1);
        const std::string result = g_lua.popString();
        if (result.starts_with("true|"))
            return result.substr(5);
        // An error of another kind is returned whole, with its false| prefix, so it can't pass for
        // a refusal and the failure text shows it.
        const size_t start = result.find("attempt to cast a '");
        if (start == std::string::npos)
            return result;
        // Moves past the opening quote and cuts at the next one: "attempt to cast a 'nil'" becomes
        // "refused nil".
        const size_t type = start + std::string("attempt to cast a '").size();
        return "refused " + result.substr(type, result.find('\'', type) - type);
    }
};

TEST_F(WorldReadersTest, ClientValuesFromScriptValues)
{
    struct Case
    {
        const char* call;
        const char* result;
    };
    // Narrow integers wrap: 300 − 256 = 44 for u8, and −1 becomes 65535 for u16. u64 refuses
    // instead, for negatives, fractions and values above 2^53, the limit up to which a double
    // holds consecutive integers exactly. Nil depends on the type: u64 gives 0 and color gives
    // white, while position, ids and outfit refuse it. A position's missing keys read as 0, and
    // its lookup honours __index.
    const Case cases[] = {
        {"u8(300)", "44"},
        {"u16(-1)", "65535"},
        {"u16(65536)", "0"},
        {"u64(2^53)", "9007199254740992"},
        {"u64(2^53 + 2)", "refused number"},
        {"u64(-1)", "refused number"},
        {"u64(1.5)", "refused number"},
        {"u64(nil)", "0"},
        // Client enumerations are 8 bits wide: no range check, the low bits.
        {"category(256)", "0"},
        {"category(3)", "3"},
        {"position({x = 100, y = 200})", "100 200 0"},
        {"position({x = 1, y = 2, z = 256})", "1 2 0"},
        {"position({})", "0 0 0"},
        {"position(setmetatable({}, {__index = {x = 7}}))", "7 0 0"},
        {"position(nil)", "refused nil"},
        {"position('1 2 3')", "refused string"},
        {"color({r = 255})", "255 0 0 0"},
        {"color(nil)", "255 255 255 255"},
        {"rect('10 20 30 40')", "10 20 39 59"},
        {"rect('10 20 30 40 ')", "refused string"},
        {"rect('10 20 30')", "refused string"},
        {"rect({x = 5, y = 5})", "5 5 4 4"},
        {"ids({1, 'x', 3})", "1;3;"},
        {"ids(nil)", "refused nil"},
        // The category is never read; head 0 leaves the colour white; keys of features that are off
        // are ignored.
        {"outfit({category = 1, type = 128, auxType = 3, addons = 3, head = 0, mount = 5, wings = 2, shaders = 's'})",
         "category 4 type 128 aux 3 addons 0 head 0 color 255 255 255 255 mount 0 wings 0 shader ''"},
        {"outfit(nil)", "refused nil"},
        {"outfit(5)", "refused number"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(outcome(c.call), c.result) << c.call;
    // Calls that were refused must leave the script stack as balanced as those that succeeded; a
    // reader that forgets to pop shows up here.
    EXPECT_EQ(g_lua.getTop(), 0);
}

TEST_F(WorldReadersTest, OutfitKeysFollowTheGamesFeatures)
{
    // With these features on, the addons, mount, wings and shaders keys that the table test saw
    // ignored now take effect. The description has no field for familiar, so that key is only
    // shown not to disturb the others.
    m_game->features = {{44, true}, {12, true}, {118, true}};
    // The expected head colour is computed with getOutfitColor, so the test checks that head 1 is
    // looked up there without fixing the palette's values.
    EXPECT_EQ(outcome("outfit({type = 128, addons = 3, head = 1, mount = 5, familiar = 9, wings = 2, "
                      "shaders = 'outline'})"),
              fmt::format("category 4 type 128 aux 0 addons 3 head 1 color {} {} {} {} mount 5 wings 2 shader 'outline'",
                          getOutfitColor(1).r(), getOutfitColor(1).g(), getOutfitColor(1).b(), getOutfitColor(1).a()));
    // A shader that is neither a string nor a number is no name.
    EXPECT_EQ(outcome("outfit({shaders = {}})"),
              "category 4 type 0 aux 0 addons 0 head 0 color 255 255 255 255 mount 0 wings 0 shader ''");
}

} // namespace
