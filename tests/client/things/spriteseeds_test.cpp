// The fuzz seeds of the sprite decoders come from the test writers. With VESKAR_WRITE_SEEDS set the
// test writes them into the corpus folders; otherwise it checks that every stored seed decodes, so
// the fuzzers start from inputs that reach past the headers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>

#include "client/things/spriteappearances.h"
#include "client/things/spritemanager.h"
#include "resources/filestream.h"
#include "support/pngwriter.h"
#include "support/spritesheetwriter.h"
#include "support/sprwriter.h"
#include "support/zrvwriter.h"
#include "testpaths.h"

namespace {

// Builds seven decoder inputs in memory, keyed by fuzz target and file name, and runs the stored
// file of each through its decoder. seeds() supplies the names for both steps, while the checked
// bytes come from disk through readFile, which gives an empty string for a file it cannot open.
// The target name selects the decoder, so a new target needs its own branch in the test.
std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// One spr record's pixel data behind the target's mode byte.
std::string sprSeed(uint8_t mode, int runs)
{
    // Bit 0 of the mode means RGBA pixels and bit 1 a side of 64 instead of 32, as the check below
    // reads them.
    std::string out(1, static_cast<char>(mode));
    const int bpp = (mode & 1) ? 4 : 3;
    for (int r = 0; r < runs; ++r) {
        // Run r skips 3 * r pixels and colours 20. Ten runs cover 135 + 200 = 335 of 1024 pixels,
        // and forty cover 2340 + 800 = 3140 of 4096, so both fit their sprite.
        testspr::SprWriter::u16(out, static_cast<uint16_t>(r * 3));
        testspr::SprWriter::u16(out, 20);
        for (int i = 0; i < 20 * bpp; ++i)
            out.push_back(static_cast<char>(i * 7 + r));
    }
    return out;
}

std::map<std::string, std::map<std::string, std::string>> seeds()
{
    std::map<std::string, std::map<std::string, std::string>> all;
    all["fuzz_spr"]["rgb-32"] = sprSeed(0, 10);
    all["fuzz_spr"]["rgba-32"] = sprSeed(1, 10);
    all["fuzz_spr"]["rgb-64"] = sprSeed(2, 40);
    const std::string png = testpng::encodeRgba(4, 4, testpng::solid(4, 4, 1, 2, 3, 255));
    // The directory reader starts after the version byte.
    all["fuzz_zrv"]["three"] = testzrv::ZrvWriter().add(1, png).add(2, png).add(10, png).bytes().substr(1);
    all["fuzz_zrv"]["one"] = testzrv::ZrvWriter().add(7, png).bytes().substr(1);
    testsheet::Options plain;
    all["fuzz_spritesheet"]["solid"] = testsheet::sheetFile(testsheet::solidSheet(1, 2, 3, 255), plain);
    testsheet::Options padded;
    padded.leadingZeros = 0;
    padded.pixelOffset = 122;
    all["fuzz_spritesheet"]["offset122"] = testsheet::sheetFile(testsheet::solidSheet(255, 0, 255, 255), padded);
    return all;
}

TEST(SpriteFuzzSeeds, EverySeedDecodes)
{
    const std::filesystem::path corpus = VESKAR_FUZZ_CORPUS;
    // Only the presence of the variable counts. The check still runs after writing and reads the
    // new files back.
    if (std::getenv("VESKAR_WRITE_SEEDS")) {
        for (const auto& [target, files] : seeds()) {
            std::filesystem::create_directories(corpus / target);
            for (const auto& [name, bytes] : files)
                std::ofstream(corpus / target / name, std::ios::binary) << bytes;
        }
    }
    int count = 0;
    for (const auto& [target, files] : seeds()) {
        for (const auto& [name, expected] : files) {
            const std::string bytes = readFile(corpus / target / name);
            // Also guarantees the mode byte that is read as data[0] below.
            ASSERT_FALSE(bytes.empty()) << target << "/" << name;
            ++count;
            if (target == "fuzz_spr") {
                const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
                EXPECT_TRUE(SpriteManager::decodeSprPixels(data + 1, bytes.size() - 1, (data[0] & 2) ? 64 : 32, data[0] & 1));
            } else if (target == "fuzz_zrv") {
                // A memory stream stands for the file. Writing leaves the position at the end, so
                // it is rewound before the directory is read.
                auto stream = std::make_shared<FileStream>(name, nullptr, true);
                stream->cache();
                stream->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
                stream->seek(0);
                SpriteManager::SpriteFile set;
                EXPECT_NO_THROW(SpriteManager::readZrvDirectory(*stream, set)) << name;
                EXPECT_FALSE(set.directory.empty()) << name;
            } else {
                EXPECT_NO_THROW(SpriteAppearances::decodeSheet(bytes)) << name;
            }
        }
    }
    // 3 spr, 2 ZRV and 2 sheet seeds; adding one in seeds() means raising this number.
    EXPECT_EQ(count, 7);
}

} // namespace
