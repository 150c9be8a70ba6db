// Closing an open container.
#include "client/world/container.h"

#include "script/luainterface.h"

void Container::onClose()
{
    m_closed = true;
    callLuaField("onClose");
}
