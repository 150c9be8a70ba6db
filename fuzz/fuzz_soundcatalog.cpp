// Fuzzes the sound catalogue: any bytes as "catalog-sound.json" and as the sounds file a catalogue
// names. It must load, warn or log, never crash or read past the input.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "core/logger.h"
#include "net/clientversion.h"
#include "platform/tempdir.h"
#include "resources/resourcemanager.h"
#include "sound/soundmanager.h"

namespace {

std::string& fileDir()
{
    // Removed when the fuzzer exits.
    static const TempFolderOwner folder(makeTempFolder("fuzzcatalog-"));
    static std::string dir = folder.path().string();
    return dir;
}

void writeFile(const std::string& name, const uint8_t* data, size_t size)
{
    std::ofstream out(fileDir() + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

constexpr char kNamingCatalogue[] = R"([{"type": "sounds", "file": "sounds.dat"}])";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        g_logger.setLevel(Fw::LogFatal);
        g_resources.init(nullptr);
        ClientVersion::setSource([]() -> uint16_t { return 1300; });
        return g_resources.addSearchPath(fileDir());
    }();
    if (!ready)
        std::abort();

    // The input as the catalogue, naming whatever sounds file is there.
    writeFile("catalog-sound.json", data, size);
    writeFile("sounds.dat", data, size);
    (void)g_sounds.loadClientFiles("/");

    // The input as the sounds file a sound catalogue names.
    writeFile("catalog-sound.json", reinterpret_cast<const uint8_t*>(kNamingCatalogue), sizeof kNamingCatalogue - 1);
    (void)g_sounds.loadClientFiles("/");
    (void)g_sounds.getAudioFileNameById(static_cast<uint32_t>(size));
    // Names from one input must not pile up over a run.
    g_sounds.terminate();
    return 0;
}
