// The script's global helpers: text forms of rectangles, points, sizes and colours, IPv4 addresses,
// word capitals and the repeated regular-expression search.
#include <string>
#include <string_view>

#include "core/exception.h"
#include "core/regex.h"
#include "bindings/frameworkbindings.h"
#include "bindings/textforms.h"
#include "script/luainterface.h"

namespace {

// The text readers never raise: a text that does not read gives the type's default. The texts are
// views up to the first zero byte, as style files end a value there too.
Rect torect(std::string_view text)
{
    Rect rect;
    return textforms::readRect(text, rect) ? rect : Rect();
}

Point topoint(std::string_view text)
{
    Point point;
    return textforms::readPoint(text, point) ? point : Point();
}

Size tosize(std::string_view text)
{
    Size size;
    return textforms::readSize(text, size) ? size : Size(-1, -1);
}

Color tocolor(std::string_view text)
{
    Color color;
    return textforms::readColor(text, color) ? color : Color::white;
}

uint32_t stringtoip(std::string_view text)
{
    std::string error;
    const auto address = textforms::readAddress(text, error);
    if (!address)
        throw stdext::exception("stringtoip: {}", error);
    return *address;
}

std::vector<uint32_t> listSubnetAddresses(uint32_t address, uint8_t prefix)
{
    return textforms::subnetAddresses(address, prefix);
}

} // namespace

void frameworkbindings::registerGlobals()
{
    g_lua.bindScriptGlobalFunction("torect", &torect);
    g_lua.bindScriptGlobalFunction("topoint", &topoint);
    g_lua.bindScriptGlobalFunction("tocolor", &tocolor);
    g_lua.bindScriptGlobalFunction("tosize", &tosize);
    g_lua.bindScriptGlobalFunction("recttostring", [](const Rect& rect) { return textforms::rectText(rect); });
    g_lua.bindScriptGlobalFunction("pointtostring", [](const Point& point) { return textforms::pointText(point); });
    g_lua.bindScriptGlobalFunction("colortostring", [](const Color& color) { return textforms::colorText(color); });
    g_lua.bindScriptGlobalFunction("sizetostring", [](const Size& size) { return textforms::sizeText(size); });
    g_lua.bindScriptGlobalFunction("iptostring", [](uint32_t address) { return textforms::addressText(address); });
    g_lua.bindScriptGlobalFunction("stringtoip", &stringtoip);
    g_lua.bindScriptGlobalFunction("listSubnetAddresses", &listSubnetAddresses);
    g_lua.bindScriptGlobalFunction("ucwords", [](const std::string& text) { return textforms::capitalizeWords(text); });
    g_lua.bindScriptGlobalFunction("regexMatch", [](const std::string& text, const std::string& pattern) {
        return regexMatch(text, pattern);
    });
}
