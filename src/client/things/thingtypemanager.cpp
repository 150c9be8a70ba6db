// The thing-type catalogue: its lists and lookups, the dat loader and the JSON catalogue cache.
#include "client/things/thingtypemanager.h"

#include <nlohmann/json.hpp>

#include "client/things/datformat.h"
#include "core/exception.h"
#include "core/logger.h"
#include "resources/filestream.h"
#include "resources/resourcemanager.h"
#include "script/luainterface.h"
#include "client/script/sessionevents.h"

// Fills and serves one list of thing types per category, indexed directly by client id. Both dat
// loaders go through loadDatWith, which resets the catalogue facts, lets readDat replace the lists
// and raises the load event only after success. Ids that a dat file leaves without a type share
// the null type, so getThingType can answer with a reference in every case. A change of the item
// list marks the proficiency cache stale, and getProficiencyThings rebuilds it on the next
// request.
ThingTypeManager g_things;

namespace {

constexpr std::string_view kDatExtension = "dat";
constexpr std::string_view kCatalogName = "catalog-content";
constexpr std::string_view kCatalogExtension = "json";

// The categories in the order the dat file stores them.
constexpr ThingCategory kDatCategories[] = {ThingCategoryItem, ThingCategoryCreature, ThingCategoryEffect,
                                            ThingCategoryMissile};

} // namespace

ThingTypeManager::ThingTypeManager() : m_nullThingType(std::make_shared<ThingType>()) {}

void ThingTypeManager::init()
{
    m_nullThingType = std::make_shared<ThingType>();
    // One entry means that id 0 resolves to the null type without an error log, while id 1 and
    // above miss until a catalogue is loaded.
    for (ThingTypeList& list : m_thingTypes)
        list.assign(1, m_nullThingType);
    ++m_listRevision;
}

void ThingTypeManager::terminate()
{
    for (ThingTypeList& list : m_thingTypes)
        list.clear();
    ++m_listRevision;
    // A late script or event still gets a valid null type, never an empty reference.
    m_nullThingType = std::make_shared<ThingType>();
    m_proficienciesFile.clear();
    m_proficiencyThings.clear();
    // Stale, not merely empty: otherwise the next request would return the emptied cache as if no
    // item had a proficiency.
    m_proficiencyThingsStale = true;
    m_catalogPath.clear();
    m_catalog.reset();
}

// ---- Lookups ----

void ThingTypeManager::logInvalid(uint16_t id, ThingCategory category) const
{
    g_logger.error("Invalid thing type client id {} in category {}", id, static_cast<int>(category));
}

const ThingTypePtr& ThingTypeManager::getThingType(uint16_t id, ThingCategory category)
{
    // The category is tested first because it indexes the array of lists. With 101 entries id 100
    // is found and id 101 is logged.
    if (category < ThingLastCategory && id < m_thingTypes[category].size()) [[likely]]
        return m_thingTypes[category][id];
    logInvalid(id, category);
    return m_nullThingType;
}

const ThingTypeList& ThingTypeManager::getThingTypes(ThingCategory category)
{
    if (category >= ThingLastCategory)
        throw stdext::exception("invalid thing type category {}", static_cast<int>(category));
    return m_thingTypes[category];
}

ThingTypeList ThingTypeManager::findThingTypeByAttr(ThingAttr attr, ThingCategory category)
{
    ThingTypeList found;
    if (category >= ThingLastCategory)
        return found;
    for (const ThingTypePtr& type : m_thingTypes[category])
        if (type && type->hasAttribute(attr))
            found.push_back(type);
    return found;
}

const ThingTypeList& ThingTypeManager::getProficiencyThings()
{
    if (m_proficiencyThingsStale) {
        m_proficiencyThings.clear();
        for (const ThingTypePtr& type : m_thingTypes[ThingCategoryItem])
            if (type && type->getProficiencyId() != 0)
                m_proficiencyThings.push_back(type);
        m_proficiencyThingsStale = false;
    }
    return m_proficiencyThings;
}

std::string ThingTypeManager::getCyclopediaItemName(uint16_t id)
{
    const ThingTypePtr& type = getThingType(id, ThingCategoryItem);
    if (!type || type->isNull())
        return {};
    const std::string& marketName = type->getMarketData().name;
    return marketName.empty() ? type->getName() : marketName;
}

// ---- The dat catalogue ----

template<class Open>
bool ThingTypeManager::loadDatWith(const std::string& file, Open open)
{
    // Reset before the stream is opened, so a load that fails to open leaves no signature or
    // revision of the previous catalogue behind.
    m_datLoaded = false;
    m_datSignature = 0;
    m_contentRevision = 0;
    try {
        FileStreamPtr stream = open();
        readDat(*stream);
    } catch (const std::exception& e) {
        g_logger.error("Failed to read dat '{}': {}'", file, e.what());
        return false;
    }
    m_datLoaded = true;
    // The item list changed: the proficiency cache would hold types of the old catalogue.
    m_proficiencyThingsStale = true;
    // Raised last, so a script handler already sees the loaded flag, the new lists and a stale
    // proficiency cache.
    thingevents::onLoadDat(file);
    return true;
}

bool ThingTypeManager::loadDat(std::string file)
{
    file = ResourceManager::guessFilePath(file, kDatExtension);
    return loadDatWith(file, [&file] {
        FileStreamPtr stream = g_resources.openFile(file);
        stream->cache();
        return stream;
    });
}

bool ThingTypeManager::loadDatFromMemory(const std::string& file, std::string_view bytes)
{
    return loadDatWith(file, [&file, bytes] {
        // A cached stream without a file handle serves its memory, written once and read back.
        auto stream = std::make_shared<FileStream>(file, nullptr, true);
        stream->cache();
        stream->write(bytes.data(), static_cast<uint32_t>(bytes.size()));
        stream->seek(0);
        return stream;
    });
}

void ThingTypeManager::readDat(FileStream& stream)
{
    m_datSignature = stream.getU32();
    // Keeps the low 16 bits: a signature of 0x12345678 gives revision 0x5678.
    m_contentRevision = static_cast<uint16_t>(m_datSignature);
    ++m_listRevision;

    // A count of 65535 needs 65536 entries: sized and looped in 32 bits.
    std::array<uint32_t, ThingLastCategory> counts{};
    // The four counts stand together ahead of the type records, so every list is sized before the
    // first type is read.
    for (ThingCategory category : kDatCategories) {
        counts[category] = stream.getU16();
        ThingTypeList& list = m_thingTypes[category];
        list.clear();
        // The count is the highest id, not the number of types. A count of 105 makes 106 entries,
        // so that the index equals the id.
        list.resize(counts[category] + 1, m_nullThingType);
    }

    const DatFormat format = DatFormat::current();
    for (ThingCategory category : kDatCategories) {
        // Items start at 100: ids 1 to 99 keep the null type, and an item count below 100 reads no
        // item at all.
        const uint32_t first = category == ThingCategoryItem ? kFirstItemId : kFirstOtherId;
        for (uint32_t id = first; id <= counts[category]; ++id) {
            auto type = std::make_shared<ThingType>();
            type->unserialize(static_cast<uint16_t>(id), category, stream, format);
            // Stored only after unserialize returned. If a record throws, its slot and those after
            // it still hold the null type.
            m_thingTypes[category][id] = std::move(type);
        }
    }
}

// ---- The JSON catalogue ----

std::shared_ptr<const nlohmann::json> ThingTypeManager::loadCatalogContent(const std::string& dir)
{
    const std::string path =
        g_resources.resolvePath(ResourceManager::guessFilePath(dir + std::string(kCatalogName), kCatalogExtension));
    // Compared by resolved path, so different spellings of a directory that resolve alike share
    // one document.
    if (m_catalog && path == m_catalogPath)
        return m_catalog;
    // Reading and parsing come before either member changes: a throw leaves the former document
    // paired with its own path. Callers holding the former document keep it alive after a
    // replacement.
    auto document = std::make_shared<const nlohmann::json>(nlohmann::json::parse(g_resources.readFileContents(path)));
    m_catalog = document;
    m_catalogPath = path;
    return document;
}
