// An open container window (a backpack, a depot chest, a locker page): its id, the item that is the
// container, its name, capacity and flags, and the items of the page the server shows. The protocol
// adds and removes items; every item keeps the position (0xFFFF, 0x40 | id, page index).
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "client/world/containeritem.h"
#include "client/world/position.h"
#include "core/luaobject.h"

class Container;
using ContainerPtr = std::shared_ptr<Container>;

// Logic thread only.
class Container : public LuaObject
{
public:
    Container(uint8_t id, uint8_t capacity, std::string name, ContainerItemPtr containerItem, bool hasParent,
              bool isUnlocked, bool hasPages, uint16_t size, uint16_t firstIndex);

    // Places the item at its server slot; raises "onSizeChange" and "onAddItem" (page index, item).
    void addItem(const ContainerItemPtr& item, int slot);
    // Takes the item at the server slot out; `lastItem` (the next page's first item) refills the page.
    // Raises "onSizeChange" and "onRemoveItem" (page index, item).
    void removeItem(int slot, const ContainerItemPtr& lastItem);
    // Replaces the whole page (the server's container description).
    void onAddItems(const std::vector<ContainerItemPtr>& items);
    // Gives every item its container position; an item whose position changes is told.
    void updateItemsPositions();
    // The server's new item for one page index, in place of the one there, with its container position.
    // Returns the replaced item; no item or an index outside the page changes nothing and returns none.
    ContainerItemPtr replaceItem(int index, const ContainerItemPtr& item);

    // The item at a page index; none when negative or past the items.
    ContainerItemPtr getItem(int index) const;
    std::deque<ContainerItemPtr> getItems() const { return m_items; }
    int getItemsCount() const { return static_cast<int>(m_items.size()); }
    Position getSlotPosition(int slot) const;

    uint8_t getId() const { return m_id; }
    uint8_t getCapacity() const { return m_capacity; }
    const ContainerItemPtr& getContainerItem() const { return m_containerItem; }
    const std::string& getName() const { return m_name; }
    bool hasParent() const { return m_hasParent; }
    bool isClosed() const { return m_closed; }
    void setClosed(bool closed) { m_closed = closed; }
    bool isUnlocked() const { return m_unlocked; }
    bool hasPages() const { return m_hasPages; }
    uint16_t getSize() const { return m_size; }
    uint16_t getFirstIndex() const { return m_firstIndex; }

private:
    void growSize();
    void shrinkSize();

    uint8_t m_id;
    uint8_t m_capacity;
    ContainerItemPtr m_containerItem;
    std::string m_name;
    bool m_hasParent;
    bool m_closed = false;
    bool m_unlocked;
    bool m_hasPages;
    uint16_t m_size;
    uint16_t m_firstIndex;
    std::deque<ContainerItemPtr> m_items;
};
