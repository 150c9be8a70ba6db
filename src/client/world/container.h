// An open container as the game session keeps it: its id and whether it was closed. Its items, pages
// and the events of adding and removing them extend this class.
#pragma once

#include <cstdint>
#include <memory>

#include "core/luaobject.h"

class Container;
using ContainerPtr = std::shared_ptr<Container>;

// Logic thread only.
class Container : public LuaObject
{
public:
    explicit Container(int id) : m_id(id) {}

    int getId() const { return m_id; }
    bool isClosed() const { return m_closed; }
    // Marks it closed and raises "onClose" on it.
    void onClose();

private:
    int m_id;
    bool m_closed = false;
};
