/*
 * Fills a map from sound id to file name and answers lookups from it. A JSON catalogue names
 * protobuf sound lists, and each list is parsed in turn and its entries added; until then lookups
 * find nothing.
 */
#include "sound/soundcatalog.h"

#include <exception>
#include <sstream>

#include <nlohmann/json.hpp>

#include "core/exception.h"
#include "core/logger.h"
#include "net/clientversion.h"
#include "resources/resourcemanager.h"
#include "schema/sounds.pb.h"

bool SoundCatalog::load(const std::string& directory)
{
    try {
        // The directory is joined as it stands, so any separator must already be at its end.
        const std::string path = g_resources.resolvePath(ResourceManager::guessFilePath(directory + "catalog-sound", "json"));
        const nlohmann::json document = nlohmann::json::parse(g_resources.readFileContents(path));
        for (const nlohmann::json& entry : document) {
            if (!entry.is_object())
                throw stdext::exception("a catalogue entry is not an object");
            // Entries without a type or a file name are not sound lists.
            const auto type = entry.find("type");
            if (type == entry.end() || *type != "sounds")
                continue;
            const auto file = entry.find("file");
            if (file == entry.end())
                continue;
            // The result is ignored: a list that fails logs its own error, the next ones still
            // load, and load can still return true.
            loadSoundsFile(directory, file->get<std::string>());
        }
        return true;
    } catch (const std::exception& e) {
        // Older clients get false without a warning.
        if (ClientVersion::get() >= kClientVersionWithSoundCatalog)
            g_logger.warning("Failed to load '{}' (Sounds): {}", directory, e.what());
        return false;
    }
}

bool SoundCatalog::loadSoundsFile(const std::string& directory, const std::string& fileName)
{
    try {
        std::stringstream stream;
        g_resources.readFileStream(g_resources.resolvePath(fmt::format("{}{}", directory, fileName)), stream);
        veskar::protobuf::sounds::Sounds sounds;
        if (!sounds.ParseFromIstream(&stream))
            throw stdext::exception("the file is not a sounds message");
        // Reached only once the whole message has parsed, so a malformed file adds nothing. An id
        // already present takes the later file name.
        for (const auto& sound : sounds.sound())
            m_fileNames[sound.id()] = sound.filename();
        return true;
    } catch (const std::exception& e) {
        g_logger.error("Failed to load soundbank '{}': {}", fileName, e.what());
        return false;
    }
}

std::string SoundCatalog::getFileName(uint32_t id) const
{
    // Unlike operator[], find adds no entry for an unknown id.
    const auto it = m_fileNames.find(id);
    return it == m_fileNames.end() ? std::string() : it->second;
}
