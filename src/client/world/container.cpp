// Open containers: placing and taking out items page by page, and their container positions.
#include "client/world/container.h"

#include <limits>
#include <utility>

#include "client/world/item.h"
#include "core/logger.h"
#include "script/luaeventcalls.h"

Container::Container(uint8_t id, uint8_t capacity, std::string name, ContainerItemPtr containerItem, bool hasParent,
                     bool isUnlocked, bool hasPages, uint16_t size, uint16_t firstIndex)
    : m_id(id), m_capacity(capacity), m_containerItem(std::move(containerItem)), m_name(std::move(name)),
      m_hasParent(hasParent), m_unlocked(isUnlocked), m_hasPages(hasPages), m_size(size), m_firstIndex(firstIndex)
{
}

// The total count saturates: a server that announces more than fits, or removes from an empty
// container, must not wrap it.
void Container::growSize()
{
    if (m_size < std::numeric_limits<uint16_t>::max())
        ++m_size;
}

void Container::shrinkSize()
{
    if (m_size > 0)
        --m_size;
}

void Container::addItem(const ContainerItemPtr& item, int slot)
{
    if (!item)
        return;
    int index = slot - static_cast<int>(m_firstIndex);
    if (m_hasPages && (index >= static_cast<int>(m_capacity) || index < 0)) {
        // On another page: only the total changes.
        growSize();
        callLuaField("onSizeChange", m_size);
        return;
    }
    if (index < 0) {
        g_logger.traceError(fmt::format("slot {} is below the first index {}", slot, m_firstIndex));
        return;
    }

    if (m_items.size() >= m_capacity) {
        // The page is full: its last item moves to the next page. That removal lowered the total,
        // which this addition does not change; undo it only when it really happened.
        const uint16_t before = m_size;
        removeItem(static_cast<int>(m_firstIndex) + m_capacity - 1, nullptr);
        if (m_size != before)
            growSize();
    }

    if (index >= static_cast<int>(m_items.size())) {
        // Past the end (a gap in the page): appended, and the event names where it really went.
        m_items.push_back(item);
        index = static_cast<int>(m_items.size()) - 1;
    } else {
        m_items.insert(m_items.begin() + index, item);
    }

    growSize();
    updateItemsPositions();
    callLuaField("onSizeChange", m_size);
    callLuaField("onAddItem", index, item->asLuaObject());
}

void Container::removeItem(int slot, const ContainerItemPtr& lastItem)
{
    const int index = slot - static_cast<int>(m_firstIndex);
    if (m_hasPages && index >= static_cast<int>(m_items.size())) {
        shrinkSize();
        callLuaField("onSizeChange", m_size);
        return;
    }
    if (index < 0 || index >= static_cast<int>(m_items.size())) {
        g_logger.traceError("slot not found");
        return;
    }

    const ContainerItemPtr item = m_items[static_cast<std::size_t>(index)];
    m_items.erase(m_items.begin() + index);

    if (lastItem) {
        // The refill is not a new item of the container: undo its increase, when it made one.
        const uint16_t before = m_size;
        addItem(lastItem, static_cast<int>(m_firstIndex) + m_capacity - 1);
        if (m_size != before)
            shrinkSize();
    }

    shrinkSize();
    updateItemsPositions();
    callLuaField("onSizeChange", m_size);
    callLuaField("onRemoveItem", index, item->asLuaObject());
}

void Container::onAddItems(const std::vector<ContainerItemPtr>& items)
{
    for (const ContainerItemPtr& item : items)
        if (item)
            m_items.push_back(item);
    updateItemsPositions();
}

void Container::updateItemsPositions()
{
    for (std::size_t index = 0; index < m_items.size(); ++index)
        m_items[index]->setPosition(getSlotPosition(static_cast<int>(index)));
}

ContainerItemPtr Container::replaceItem(int index, const ContainerItemPtr& item)
{
    // The page holds no empty places: every later position update walks the items.
    if (!item || index < 0 || index >= static_cast<int>(m_items.size()))
        return nullptr;
    ContainerItemPtr previous = std::exchange(m_items[static_cast<std::size_t>(index)], item);
    item->setPosition(getSlotPosition(index));
    return previous;
}

ContainerItemPtr Container::getItem(int index) const
{
    if (index < 0 || index >= static_cast<int>(m_items.size()))
        return nullptr;
    return m_items[static_cast<std::size_t>(index)];
}

Position Container::getSlotPosition(int slot) const
{
    return {Thing::kNotOnMapX, Thing::kContainerBit | m_id, static_cast<uint8_t>(slot)};
}
