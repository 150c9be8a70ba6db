// The static data loader (creature races), the proficiencies file resolver and the race lookups of
// the thing-type catalogue.
#include <limits>

#include <nlohmann/json.hpp>

#include "client/client.h"
#include "client/things/catalogentries.h"
#include "client/things/thingtypemanager.h"
#include "core/exception.h"
#include "core/logger.h"
#include "resources/resourcemanager.h"
#include "schema/staticdata.pb.h"

namespace {

// Fills the race list from the static data file named in the assets catalogue and remembers where
// the proficiencies file lies. loadStaticData finds its file through the catalogue and passes the
// bytes to loadRaces, which parses the message and rebuilds m_races; the lookups then search that
// list from front to back and return copies. For proficiencies just the path is kept, and it is
// checked again on each request. Both catalogue readers catch exceptions and report failure by
// returning false.
constexpr uint16_t kFeatureProficiencies = 135;

bool gameFeature(uint16_t feature)
{
    const GameService* game = g_client.getGame();
    return game && game->getFeature(feature);
}

// The last catalogue entry of that kind gives the file; "" when there is none.
std::string lastCatalogFile(const nlohmann::json& catalogue, std::string_view type)
{
    // The entries are pointers into the catalogue, so it must outlive the loop. An entry without a
    // string under "file" throws, even when a later one would win.
    std::string file;
    for (const nlohmann::json* entry : catalogEntriesOfType(catalogue, type))
        file = entry->at("file").get<std::string>();
    return file;
}

RaceType makeRace(const veskar::protobuf::staticdata::Creature& creature, bool boss)
{
    RaceType race;
    race.raceId = creature.raceid();
    race.category = creature.category();
    race.hasCategory = creature.has_category();
    race.name = creature.name();
    race.boss = boss;

    const auto& look = creature.outfit();
    // An item look wins: when it is non-zero, the creature look in the same message is not read.
    if (look.lookitem() != 0) {
        // An item look: no type, addons or colours.
        race.outfit.auxType = static_cast<uint16_t>(look.lookitem());
        return race;
    }
    race.outfit.type = static_cast<uint16_t>(look.looktype());
    race.outfit.addons = static_cast<uint8_t>(look.lookaddons());
    if (look.has_colors()) {
        // A colour index of 0 keeps the part's default.
        const auto& colors = look.colors();
        if (colors.head() != 0)
            race.outfit.head = static_cast<uint8_t>(colors.head());
        if (colors.body() != 0)
            race.outfit.body = static_cast<uint8_t>(colors.body());
        if (colors.legs() != 0)
            race.outfit.legs = static_cast<uint8_t>(colors.legs());
        if (colors.feet() != 0)
            race.outfit.feet = static_cast<uint8_t>(colors.feet());
    }
    return race;
}

} // namespace

bool ThingTypeManager::loadStaticData(const std::string& dir)
{
    try {
        const std::shared_ptr<const nlohmann::json> catalogue = loadCatalogContent(dir);
        const std::string file = lastCatalogFile(*catalogue, "staticdata");
        // The two parts are joined as they stand, so dir has to bring its own trailing separator.
        loadRaces(g_resources.readFileContents(dir + file));
    } catch (const std::exception& e) {
        g_logger.error("Failed to load '{}' (StaticData): {}", dir, e.what());
        return false;
    }
    return true;
}

void ThingTypeManager::loadRaces(std::string_view bytes)
{
    veskar::protobuf::staticdata::Staticdata data;
    // A protobuf size is an int: more than 2 GiB cannot be one message.
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max()) ||
        !data.ParseFromArray(bytes.data(), static_cast<int>(bytes.size())))
        throw stdext::exception("Couldn't parse staticdata lib.");

    // Reached only after a successful parse, so a broken file leaves both the revision and the old
    // races in place.
    ++m_racesRevision;
    m_races.clear();
    m_races.reserve(static_cast<size_t>(data.monsters_size()) + static_cast<size_t>(data.bosses_size()));
    for (const auto& monster : data.monsters())
        m_races.push_back(makeRace(monster, false));
    for (const auto& boss : data.bosses())
        m_races.push_back(makeRace(boss, true));
}

RaceType ThingTypeManager::getRaceData(uint32_t raceId) const
{
    // Monsters are stored before bosses, so a monster wins when both use an id. An unknown id
    // gives a default RaceType.
    for (const RaceType& race : m_races)
        if (race.raceId == raceId)
            return race;
    return {};
}

std::vector<RaceType> ThingTypeManager::getRacesByName(const std::string& text) const
{
    // The match is a case-sensitive substring search; an empty text finds every race.
    std::vector<RaceType> found;
    for (const RaceType& race : m_races)
        if (race.name.find(text) != std::string::npos)
            found.push_back(race);
    return found;
}

bool ThingTypeManager::resolveProficienciesFile(const std::string& dir)
{
    // Cleared first, so no early return can leave the path of a previously resolved directory.
    m_proficienciesFile.clear();
    if (!gameFeature(kFeatureProficiencies))
        return false;
    try {
        const std::string file = lastCatalogFile(*loadCatalogContent(dir), "proficiencies");
        if (file.empty())
            return false;
        const std::string path = dir + file;
        if (!g_resources.fileExists(path))
            return false;
        m_proficienciesFile = path;
        return true;
    } catch (const std::exception&) {
        // Scripts read the file themselves; a catalogue without one is no error worth a line.
        m_proficienciesFile.clear();
        return false;
    }
}

std::string ThingTypeManager::getProficienciesFile() const
{
    // The feature or the file may have gone since the path was resolved, so both are tested again.
    if (!gameFeature(kFeatureProficiencies) || m_proficienciesFile.empty() ||
        !g_resources.fileExists(m_proficienciesFile))
        return {};
    return m_proficienciesFile;
}
