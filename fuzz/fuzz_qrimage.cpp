// Feeds the QR code image any text and border, as style files can: an image comes back square, of
// an odd side of at least the smallest symbol, within the texture bound; no image comes back only
// with its error line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/logger.h"
#include "fuzzinput.h"
#include "ui/uiqrcode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        g_logger.setLevel(Fw::LogWarning);
        return true;
    }();
    (void)ready;

    FuzzInput input(data, size);
    const int32_t border = input.i32();
    std::string text;
    while (!input.empty())
        text += static_cast<char>(input.u8());

    const ImagePtr image = UIQrCode::makeQrImage(text, border);
    if (!image) {
        const auto& history = g_logger.getHistory();
        if (history.empty() || history.back().message.rfind("Failed to encode qr-code: '", 0) != 0)
            std::abort();
        return 0;
    }
    const int side = image->getWidth();
    if (side != image->getHeight() || side < 21 || side % 2 == 0 || side > UIQrCode::kMaxImageSide ||
        image->getPixels().size() != static_cast<size_t>(side) * side * 4)
        std::abort();
    return 0;
}
