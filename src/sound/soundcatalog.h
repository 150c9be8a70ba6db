// The sound catalogue of the game data: "catalog-sound.json" names protobuf files whose sounds map
// numeric ids to file names.
#pragma once

#include <cstdint>
#include <map>
#include <string>

// Logic thread only (script calls).
class SoundCatalog
{
public:
    // Version from which a missing or broken catalogue is worth a warning.
    static constexpr uint16_t kClientVersionWithSoundCatalog = 1300;

    // The directory ends in "/"; false when the catalogue itself could not be read. A sounds file that
    // fails is logged and skipped; what it stored before failing stays.
    bool load(const std::string& directory);
    // "" when the id was never loaded.
    std::string getFileName(uint32_t id) const;

    const std::map<uint32_t, std::string>& getFileNames() const { return m_fileNames; }
    void clear() { m_fileNames.clear(); }

private:
    bool loadSoundsFile(const std::string& directory, const std::string& fileName);

    std::map<uint32_t, std::string> m_fileNames;
};
