// Writes spr sprite files for tests, fuzz seeds and benchmarks: the signature, a 16- or 32-bit count,
// the offset table and run-length-encoded records of RGB or RGBA pixels. Runs are given as they are
// stored, so tests can build lying records (a run longer than the sprite, announced pixels that the
// record does not hold). Header-only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testspr {

struct Run
{
    uint16_t transparent = 0;
    // Coloured pixels, 3 or 4 bytes each as the file's kind says.
    std::vector<uint8_t> pixels;
    // The stored coloured count; -1: pixels.size() / bytes per pixel.
    int32_t coloredOverride = -1;
};

struct Sprite
{
    std::vector<Run> runs;
    // Stored in place of the record's byte size (-1: the runs' real size).
    int32_t sizeOverride = -1;
    // An offset-table entry of 0: the sprite is empty.
    bool empty = false;
    // An offset-table entry pointing here instead of at a record (0: the record's real position).
    uint32_t offsetOverride = 0;
};

class SprWriter
{
public:
    SprWriter(bool count32 = false, bool rgba = false, uint32_t signature = 0x12345678)
        : m_count32(count32), m_rgba(rgba), m_signature(signature)
    {}

    int bytesPerPixel() const { return m_rgba ? 4 : 3; }

    // Sprite ids follow the order of addition, from 1.
    SprWriter& add(Sprite sprite)
    {
        m_sprites.push_back(std::move(sprite));
        return *this;
    }
    SprWriter& addEmpty()
    {
        Sprite sprite;
        sprite.empty = true;
        return add(std::move(sprite));
    }
    // A sprite of `count` coloured pixels of one colour after `transparent` clear ones.
    SprWriter& addSolid(uint16_t transparent, uint16_t count, uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
    {
        Run run;
        run.transparent = transparent;
        for (uint16_t i = 0; i < count; ++i) {
            run.pixels.insert(run.pixels.end(), {r, g, b});
            if (m_rgba)
                run.pixels.push_back(a);
        }
        Sprite sprite;
        sprite.runs.push_back(std::move(run));
        return add(std::move(sprite));
    }

    // The whole file; countOverride replaces the stored sprite count.
    std::string bytes(int64_t countOverride = -1) const
    {
        std::string out;
        u32(out, m_signature);
        const uint32_t count = countOverride >= 0 ? static_cast<uint32_t>(countOverride) : static_cast<uint32_t>(m_sprites.size());
        if (m_count32)
            u32(out, count);
        else
            u16(out, static_cast<uint16_t>(count));
        const std::size_t table = out.size();
        out.append(m_sprites.size() * 4, '\0');
        for (std::size_t i = 0; i < m_sprites.size(); ++i) {
            const Sprite& sprite = m_sprites[i];
            uint32_t position = 0;
            if (!sprite.empty) {
                position = sprite.offsetOverride ? sprite.offsetOverride : static_cast<uint32_t>(out.size());
                std::string data;
                for (const Run& run : sprite.runs) {
                    u16(data, run.transparent);
                    u16(data, static_cast<uint16_t>(run.coloredOverride >= 0 ? run.coloredOverride
                                                                             : run.pixels.size() / bytesPerPixel()));
                    data.append(run.pixels.begin(), run.pixels.end());
                }
                out.append(3, '\x01'); // colour key, never read
                u16(out, static_cast<uint16_t>(sprite.sizeOverride >= 0 ? sprite.sizeOverride : data.size()));
                out += data;
            }
            for (int b = 0; b < 4; ++b)
                out[table + i * 4 + b] = static_cast<char>(position >> (8 * b));
        }
        return out;
    }

    static void u16(std::string& out, uint16_t v)
    {
        out.push_back(static_cast<char>(v));
        out.push_back(static_cast<char>(v >> 8));
    }
    static void u32(std::string& out, uint32_t v)
    {
        u16(out, static_cast<uint16_t>(v));
        u16(out, static_cast<uint16_t>(v >> 16));
    }

private:
    bool m_count32;
    bool m_rgba;
    uint32_t m_signature;
    std::vector<Sprite> m_sprites;
};

} // namespace testspr
