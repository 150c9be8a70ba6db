// Feeds arbitrary text to the readers of the rectangle, point, size, colour and address text forms
// (style files and scripts carry them). No input may crash; a text that reads must write a text that
// reads back to the same value.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/logger.h"
#include "bindings/textforms.h"

namespace {

void check(bool holds)
{
    if (!holds)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        g_logger.setLevel(Fw::LogFatal);
        return true;
    }();
    (void)quiet;

    const std::string_view text(reinterpret_cast<const char*>(data), size);

    Rect rect;
    if (textforms::readRect(text, rect)) {
        Rect again;
        check(textforms::readRect(textforms::rectText(rect), again) && again == rect);
    }
    Point point;
    if (textforms::readPoint(text, point)) {
        Point again;
        check(textforms::readPoint(textforms::pointText(point), again) && again == point);
    }
    Size sizeValue;
    if (textforms::readSize(text, sizeValue)) {
        Size again;
        check(textforms::readSize(textforms::sizeText(sizeValue), again) && again == sizeValue);
    }
    Color color;
    if (textforms::readColor(text, color)) {
        // The written form holds the bytes; reading it again gives those bytes exactly.
        Color again;
        check(textforms::readColor(textforms::colorText(color), again) && again.rgba() == color.rgba());
    }
    std::string error;
    if (const auto address = textforms::readAddress(text, error)) {
        const auto again = textforms::readAddress(textforms::addressText(*address), error);
        check(again && *again == *address);
    }
    return 0;
}
