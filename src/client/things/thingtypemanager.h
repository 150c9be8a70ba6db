// The thing-type catalogue (g_things): one list of types per category, indexed by client id, with
// the facts about the loaded catalogue, the shared JSON catalogue cache and the proficiency cache.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "client/things/racetype.h"
#include "client/things/thingtype.h"

class FileStream;

// Loading and every lookup run on the logic thread (scripts). No lock guards the lists: draw threads
// read types through the references world objects hold, and a reload replaces list entries while
// those references keep the old types alive.
class ThingTypeManager
{
public:
    // First client id of each category's types in a dat file.
    static constexpr uint16_t kFirstItemId = 100;
    static constexpr uint16_t kFirstOtherId = 1;

    ThingTypeManager();

    // A new null type; each list holds exactly that one entry.
    void init();
    // Empties the lists and the catalogue and proficiency caches. The races, the loaded flag, the
    // signature, the content revision and the asset hash stay. Lookups still answer a (fresh) null type.
    void terminate();

    // Reads the dat catalogue (".dat" added when missing) into the four lists. Every failure is logged
    // with the file name and gives false; what was read stays, the loaded flag stays false. Success
    // raises g_things.onLoadDat with the resolved name.
    bool loadDat(std::string file);
    // The same over dat bytes held in memory; `file` names them in messages and the event.
    bool loadDatFromMemory(const std::string& file, std::string_view bytes);

    // The protobuf catalogue of an assets directory (given with its trailing "/"): sprite sheets and
    // thing types from the JSON catalogue and its appearances file, or, with game feature 100, only the
    // flags of "<dir>.dat" over the loaded dat items. The asset hash comes from "assets.json.sha256".
    // A failure logs "Failed to load '{}' (Appearances): {}" and gives false.
    bool loadAppearances(const std::string& dir);

    bool isDatLoaded() const { return m_datLoaded; }
    uint32_t getDatSignature() const { return m_datSignature; }
    uint16_t getContentRevision() const { return m_contentRevision; }
    const std::string& getAssetHash() const { return m_assetHash; }
    void setAssetHash(std::string hash) { m_assetHash = std::move(hash); }
    // The stored proficiencies file while game feature 135 is on and the file exists; else "".
    std::string getProficienciesFile() const;
    void setProficienciesFile(std::string file) { m_proficienciesFile = std::move(file); }

    // ---- Static data, proficiencies and markup overrides (logic thread) ----
    // The races of the static data file that the JSON catalogue of `dir` names: monsters, then bosses,
    // each in file order. A failure logs "Failed to load '{}' (StaticData): {}" and gives false.
    bool loadStaticData(const std::string& dir);
    // Steps 2 and 3 of loadStaticData over bytes in memory: parse, then replace the races. Throws
    // "Couldn't parse staticdata lib." when the bytes are not a static data message.
    void loadRaces(std::string_view bytes);
    // The first race with that id, or an empty record (race id 0, empty name).
    RaceType getRaceData(uint32_t raceId) const;
    // Copies of the races whose name contains the text (case-sensitive; "" matches all), in list order.
    std::vector<RaceType> getRacesByName(const std::string& text) const;
    const std::vector<RaceType>& getRaces() const { return m_races; }
    // Moves on whenever the races are replaced: what was built from them before is stale then.
    uint64_t getRacesRevision() const { return m_racesRevision; }
    // Finds the catalogue's proficiencies file while game feature 135 is on; silent on every failure.
    bool resolveProficienciesFile(const std::string& dir);
    // Applies a markup override document (opacity, image, full-ground of single types). A failure logs
    // "Failed to read dat qxml '{}': {}'" and gives false; overrides applied before it stay.
    bool loadQxml(std::string file);

    const ThingTypePtr& getNullThingType() const { return m_nullThingType; }
    // The type with that client id, or the null type after logging "Invalid thing type client id {} in
    // category {}" for an id or category outside the lists.
    const ThingTypePtr& getThingType(uint16_t id, ThingCategory category);
    // The same lookup for hot paths, without a reference count: none on failure (logged as above). The
    // pointer is valid until the next catalogue load or terminate; whatever keeps the type past the
    // current call takes getThingType's shared reference instead.
    ThingType* getThingTypeChecked(uint16_t id, ThingCategory category)
    {
        if (category < ThingLastCategory && id < m_thingTypes[category].size()) [[likely]]
            return m_thingTypes[category][id].get();
        logInvalid(id, category);
        return nullptr;
    }
    // A whole list; a category of 4 or more throws "invalid thing type category {}".
    const ThingTypeList& getThingTypes(ThingCategory category);
    // The types of a category whose mask has the attribute's bit, in id order (none for a category of
    // 4 or more, or an attribute without bit).
    ThingTypeList findThingTypeByAttr(ThingAttr attr, ThingCategory category);
    // The item types with a proficiency id, in id order; rebuilt only when marked stale.
    const ThingTypeList& getProficiencyThings();
    // Marks the proficiency cache stale (a catalogue reader changed the item list).
    void invalidateProficiencyThings() { m_proficiencyThingsStale = true; }
    // The item's market name when it has one, else its name; "" for the null type.
    std::string getCyclopediaItemName(uint16_t id);

    // The JSON catalogue "catalog-content.json" of a directory (given with its trailing "/"), parsed
    // once per resolved path and shared by the protobuf loaders. Read and parse errors propagate.
    std::shared_ptr<const nlohmann::json> loadCatalogContent(const std::string& dir);

    // Readers replace whole lists: resized, then filled (logic thread).
    ThingTypeList& editThingTypes(ThingCategory category)
    {
        ++m_listRevision;
        return m_thingTypes[category];
    }
    // Moves on whenever the type lists are replaced or handed out for editing: what was read from
    // the types before (a walk summary, say) is stale once it changed.
    uint64_t getListRevision() const { return m_listRevision; }

private:
    // Runs a load over an opened stream; the error and event handling of both loaders.
    template<class Open>
    bool loadDatWith(const std::string& file, Open open);
    void readDat(FileStream& stream);
    [[gnu::cold, gnu::noinline]] void logInvalid(uint16_t id, ThingCategory category) const;

    std::array<ThingTypeList, ThingLastCategory> m_thingTypes;
    uint64_t m_listRevision = 1;
    ThingTypePtr m_nullThingType;
    ThingTypeList m_proficiencyThings;
    bool m_proficiencyThingsStale = true;
    bool m_datLoaded = false;
    uint32_t m_datSignature = 0;
    uint16_t m_contentRevision = 0;
    std::string m_assetHash;
    std::string m_proficienciesFile;
    std::vector<RaceType> m_races;
    uint64_t m_racesRevision = 1;
    std::string m_catalogPath;
    std::shared_ptr<const nlohmann::json> m_catalog;
};

extern ThingTypeManager g_things;
