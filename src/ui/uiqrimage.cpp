// The picture of a QR code: the symbol qrcodegen builds for a text, one pixel per module.
#include <algorithm>
#include <cstring>
#include <string_view>

#include <qrcodegen.hpp>

#include "core/logger.h"
#include "graphics/graphics.h"
#include "ui/uiqrcode.h"

namespace {

using qrcodegen::QrCode;
using qrcodegen::QrSegment;

// Medium correction, which the library raises as far as the chosen version allows. Its text entry
// stops at a zero byte, so a text that holds one goes in whole as bytes.
QrCode encode(const std::string& text)
{
    if (text.find('\0') == std::string::npos)
        return QrCode::encodeText(text.c_str(), QrCode::Ecc::MEDIUM);
    const std::vector<uint8_t> bytes(text.begin(), text.end());
    return QrCode::encodeSegments({QrSegment::makeBytes(bytes)}, QrCode::Ecc::MEDIUM);
}

// A border from a style or a script could ask for gigabytes: the image is no wider than a texture,
// nor than the widget's own bound.
int fittingBorder(int symbolSize, int border)
{
    border = std::max(0, border);
    const int reported = g_graphics.getMaxTextureSize();
    const int maxSide = reported > 0 ? std::min(reported, UIQrCode::kMaxImageSide) : UIQrCode::kMaxImageSide;
    const int widest = std::max(0, (maxSide - symbolSize) / 2);
    if (border <= widest)
        return border;
    g_logger.warning("QR code border {} would make an image wider than {} pixels: using {}", border, maxSide,
                     widest);
    return widest;
}

constexpr uint8_t kDark[4] = {0, 0, 0, 255};

} // namespace

ImagePtr UIQrCode::makeQrImage(const std::string& text, int border)
{
    try {
        const QrCode qr = encode(text);
        const int size = qr.getSize();
        border = fittingBorder(size, border);
        const int side = size + 2 * border;
        auto image = std::make_shared<Image>(Size(side, side), 4);
        uint8_t* pixels = image->getPixelData();
        std::memset(pixels, 0xFF, image->getPixels().size());
        for (int y = 0; y < size; ++y) {
            uint8_t* row = pixels + (static_cast<size_t>(y + border) * side + border) * 4;
            for (int x = 0; x < size; ++x)
                if (qr.getModule(x, y))
                    std::memcpy(row + static_cast<size_t>(x) * 4, kDark, 4);
        }
        return image;
    } catch (const std::exception& e) {
        g_logger.error("Failed to encode qr-code: '{}': {}", text, e.what());
        return nullptr;
    }
}
