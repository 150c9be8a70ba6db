// Markup overrides of single thing types: a module changes the opacity, the picture or the
// full-ground flag of types after the catalogue has loaded.
#include <charconv>
#include <limits>
#include <thread>

#include "client/things/thingtypemanager.h"
#include "core/exception.h"
#include "core/logger.h"
#include "markup/qxmldocument.h"
#include "markup/qxmlexception.h"
#include "resources/resourcemanager.h"

namespace {

constexpr std::string_view kQxmlExtension = "qxml";

ThingCategory overrideCategory(const QXMLNodePtr& node)
{
    const std::string& tag = node->tag();
    if (tag == "items")
        return ThingCategoryItem;
    if (tag == "creatures")
        return ThingCategoryCreature;
    if (tag == "effects")
        return ThingCategoryEffect;
    if (tag == "missiles")
        return ThingCategoryMissile;
    throw QXMLException(node, "not a valid thing category");
}

// The client id a thing node's tag names, in decimal. Read wide so that 65636 is not taken for 100.
uint64_t overrideId(const QXMLNodePtr& node)
{
    const std::string& tag = node->tag();
    uint64_t id = 0;
    const auto [end, error] = std::from_chars(tag.data(), tag.data() + tag.size(), id);
    if (tag.empty() || error != std::errc() || end != tag.data() + tag.size())
        throw QXMLException(node, fmt::format("failed to cast node tag '{}' to a thing id", tag));
    return id;
}

} // namespace

void ThingType::changeOutsideBuilds(const std::function<void(ThingType&)>& change)
{
    bool expected = false;
    while (!m_loading.compare_exchange_weak(expected, true, std::memory_order_acq_rel)) {
        expected = false;
        std::this_thread::yield();
    }
    try {
        change(*this);
    } catch (...) {
        m_loading.store(false, std::memory_order_release);
        throw;
    }
    m_loading.store(false, std::memory_order_release);
    unload();
}

bool ThingTypeManager::loadQxml(std::string file)
{
    file = ResourceManager::guessFilePath(file, kQxmlExtension);
    try {
        const QXMLDocumentPtr document = QXMLDocument::parse(file);
        for (const QXMLNodePtr& categoryNode : document->children()) {
            const ThingCategory category = overrideCategory(categoryNode);
            for (const QXMLNodePtr& thingNode : categoryNode->children()) {
                const uint64_t id = overrideId(thingNode);
                if (id > std::numeric_limits<uint16_t>::max()) {
                    // Past any list: the lookup's own line, without narrowing onto another type.
                    g_logger.error("Invalid thing type client id {} in category {}", id, static_cast<int>(category));
                    continue;
                }
                const ThingTypePtr& type = getThingType(static_cast<uint16_t>(id), category);
                if (!type || type->isNull())
                    continue;
                // A texture build on the thread pool may be reading this type's image name.
                type->changeOutsideBuilds([&thingNode](ThingType& changed) {
                    for (const QXMLNodePtr& property : thingNode->children()) {
                        const std::string& tag = property->tag();
                        if (tag == "opacity")
                            changed.setOpacity(property->value<float>());
                        else if (tag == "image")
                            changed.setCustomImage(property->value<std::string>());
                        else if (tag == "full-ground")
                            // Inverted on purpose: modules written against this meaning rely on it.
                            changed.setBit(ThingBitFullGround, !property->value<bool>());
                    }
                });
            }
        }
    } catch (const std::exception& e) {
        g_logger.error("Failed to read dat qxml '{}': {}'", file, e.what());
        return false;
    }
    return true;
}
