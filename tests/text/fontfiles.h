// A real virtual file system over a temporary work directory holding the fonts the tests read: the
// system's DejaVu Sans as a TrueType file and glyph sheets written by the font builder.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "graphics/texturemanager.h"
#include "platform/tempdir.h"
#include "resources/resourcemanager.h"
#include "support/fontbuilder.h"
#include "support/pngwriter.h"
#include "text/fontmanager.h"
#include "text/ttfloader.h"

namespace texttest {

inline const std::filesystem::path kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// Made in SetUp and dropped in TearDown of the fixtures that own one; g_resources, g_fonts, g_textures
// and the TrueType library are process-wide, so only one exists at a time.
class FontFiles
{
public:
    FontFiles()
    {
        const auto work = m_tmp.mkdir("work");
        m_tmp.write("work/init.lua", "-- start");
        std::filesystem::create_directories(work / "data/fonts/ttf");
        std::filesystem::copy_file(kDejaVuSans, work / "data/fonts/ttf/DejaVuSans.ttf");
        g_resources.init("text_tests");
        const auto previous = std::filesystem::current_path();
        std::filesystem::current_path(work);
        m_mounted = g_resources.discoverWorkDir("init.lua");
        std::filesystem::current_path(previous);
        TTFLoader::init();
    }
    ~FontFiles()
    {
        g_fonts.clearFonts();
        g_textures.clearCache();
        TTFLoader::terminate();
        g_resources.terminate();
    }
    FontFiles(const FontFiles&) = delete;
    FontFiles& operator=(const FontFiles&) = delete;

    bool mounted() const { return m_mounted; }

    // A file below the work directory, by its virtual name without the leading "/".
    void write(const std::string& name, const std::string& contents) const { m_tmp.write("work/" + name, contents); }

    // The builder's glyph sheet as a PNG file.
    void writeSheet(const std::string& name, const testfont::GlyphSheet& sheet) const
    {
        write(name, testpng::encodeRgba(static_cast<uint32_t>(sheet.width), static_cast<uint32_t>(sheet.height),
                                        sheet.rgba));
    }

private:
    TempDir m_tmp;
    bool m_mounted = false;
};

} // namespace texttest
