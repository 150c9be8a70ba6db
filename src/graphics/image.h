// The picture in main memory: 8-bit RGBA pixels with a size, optionally carrying the frames of an
// animated PNG; read from and written to PNG files.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/point.h"
#include "core/size.h"

class Color;
class Image;
using ImagePtr = std::shared_ptr<Image>;

// One frame of an animated PNG: a still image of the animation's size and how long it shows.
struct ImageFrame
{
    ImagePtr image;
    int delay = 0; // milliseconds
};

// A plain value owned by whoever holds it (always through shared ownership); not shared between
// threads while it is changed. Decoding and encoding run on any thread.
class Image
{
public:
    // width x height x bpp bytes, all 0; when pixels is given, that many bytes are copied from it.
    Image(const Size& size, int bpp = 4, const uint8_t* pixels = nullptr);
    // Takes over a pixel block of exactly width x height x bpp bytes.
    Image(const Size& size, int bpp, std::vector<uint8_t>&& pixels);

    // Reads a PNG or APNG file through the virtual file system ("png" appended when the name lacks
    // the type); null on failure, with an error logged when the file cannot be read.
    static ImagePtr load(const std::string& file);
    // Decodes PNG or APNG bytes; null on failure (nothing is logged).
    static ImagePtr loadPNG(const uint8_t* data, std::size_t length);

    // Writes the image as a PNG file below the write directory; throws stdext::exception.
    void savePNG(const std::string& file) const;

    // Pixels equal to the mask colour become opaque white, all others transparent black.
    void overwriteMask(const Color& maskColor);
    // Copies the other image's pixels with alpha not 0 onto this one at the point; what falls outside
    // is skipped.
    void blit(const Point& dest, const ImagePtr& other);
    void flipVertically();

    std::vector<uint8_t>& getPixels() { return m_pixels; }
    const std::vector<uint8_t>& getPixels() const { return m_pixels; }
    uint8_t* getPixelData() { return m_pixels.data(); }
    const uint8_t* getPixelData() const { return m_pixels.data(); }
    std::size_t getPixelCount() const { return static_cast<std::size_t>(m_size.area()); }
    const Size& getSize() const { return m_size; }
    int getWidth() const { return m_size.width(); }
    int getHeight() const { return m_size.height(); }
    int getBpp() const { return m_bpp; }
    bool hasTransparentPixel() const { return m_transparent; }
    void setTransparentPixel(bool value) { m_transparent = value; }
    const std::vector<ImageFrame>& getFrames() const { return m_frames; }
    std::vector<ImageFrame>& getFrames() { return m_frames; }
    bool isAnimated() const { return !m_frames.empty(); }

    // The four bytes of pixel (x, y); no bounds check (bpp must be 4).
    const uint8_t* pixel(int x, int y) const { return m_pixels.data() + (static_cast<std::size_t>(y) * m_size.width() + x) * 4; }

private:
    std::vector<uint8_t> m_pixels;
    Size m_size;
    int m_bpp = 4;
    bool m_transparent = false;
    std::vector<ImageFrame> m_frames;
};
