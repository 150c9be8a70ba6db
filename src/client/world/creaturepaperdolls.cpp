// The paper dolls a creature wears: their order, the events of attaching and detaching, and the
// direction they are drawn in.
#include <algorithm>

#include "client/world/creature.h"
#include "core/eventdispatcher.h"
#include "script/luaeventcalls.h"

void Creature::attachPaperdoll(const PaperdollPtr& paperdoll)
{
    if (!paperdoll)
        return;
    // The drawing direction, never a diagonal one: the paper doll has entries for 0..3 only.
    paperdoll->setDirection(m_numPatternX);
    const auto at = std::upper_bound(m_paperdolls.begin(), m_paperdolls.end(), paperdoll->getPriority(),
                                     [](uint8_t priority, const PaperdollPtr& worn) { return priority < worn->getPriority(); });
    m_paperdolls.insert(at, paperdoll);

    const std::weak_ptr<LuaObject> weakSelf = asLuaObject();
    const std::weak_ptr<Paperdoll> weakPaperdoll = paperdoll;
    g_dispatcher.post([weakSelf, weakPaperdoll] {
        const auto self = weakSelf.lock();
        const auto worn = weakPaperdoll.lock();
        if (self && worn)
            worn->callLuaField("onAttach", self);
    });
}

bool Creature::detachPaperdollById(uint16_t id)
{
    const auto it = std::find_if(m_paperdolls.begin(), m_paperdolls.end(),
                                 [id](const PaperdollPtr& worn) { return worn->getId() == id; });
    if (it == m_paperdolls.end())
        return false;
    // Held: detaching erases it from the list the iterator points into.
    const PaperdollPtr paperdoll = *it;
    return detachPaperdoll(paperdoll);
}

bool Creature::detachPaperdoll(const PaperdollPtr& paperdoll)
{
    if (std::find(m_paperdolls.begin(), m_paperdolls.end(), paperdoll) == m_paperdolls.end())
        return false;
    // Told first, then erased by identity: its handler may change the list.
    paperdoll->callLuaField("onDetach", asLuaObject());
    const auto still = std::find(m_paperdolls.begin(), m_paperdolls.end(), paperdoll);
    if (still != m_paperdolls.end())
        m_paperdolls.erase(still);
    return true;
}

void Creature::clearPaperdolls()
{
    // Over a snapshot, each erased by identity: a handler may attach or detach paper dolls meanwhile.
    // What a handler attaches stays; what it already detached is not told twice.
    const std::vector<PaperdollPtr> snapshot = m_paperdolls;
    for (const PaperdollPtr& paperdoll : snapshot) {
        if (std::find(m_paperdolls.begin(), m_paperdolls.end(), paperdoll) == m_paperdolls.end())
            continue;
        paperdoll->callLuaField("onDetach", asLuaObject());
        const auto it = std::find(m_paperdolls.begin(), m_paperdolls.end(), paperdoll);
        if (it != m_paperdolls.end())
            m_paperdolls.erase(it);
    }
}

PaperdollPtr Creature::getPaperdollById(uint16_t id) const
{
    const auto it = std::find_if(m_paperdolls.begin(), m_paperdolls.end(),
                                 [id](const PaperdollPtr& worn) { return worn->getId() == id; });
    return it != m_paperdolls.end() ? *it : nullptr;
}

void Creature::handPaperdollsDirection(uint8_t drawDirection)
{
    for (const PaperdollPtr& paperdoll : m_paperdolls)
        if (paperdoll->getThingType())
            paperdoll->setDirection(drawDirection);
}
