// The outfit window's requests and the VIP list's. Removal and edit change the local list; adding
// waits for the server's entry.
#include "client/game/game.h"
#include "client/protocol/protocolgame.h"
#include "net/outputmessage.h"

namespace {

// Without it the server keeps no description, icon or notify flag, so the edit stays local.
constexpr uint8_t kAdditionalVipInfoFeature = 52;

// The group edit types the message knows: add, rename and remove a group.
constexpr uint8_t kFirstVipGroupEdit = 1;
constexpr uint8_t kLastVipGroupEdit = 3;

} // namespace

void Game::requestOutfit()
{
    if (isActionAllowed())
        m_protocol->sendRequestOutfit();
}

void Game::changeOutfit(const Outfit& outfit)
{
    if (isActionAllowed())
        m_protocol->sendChangeOutfit(outfit);
}

void Game::addVip(const std::string& name)
{
    if (!isActionAllowed() || name.empty())
        return;
    m_protocol->sendAddVip(name);
}

void Game::removeVip(uint32_t playerId)
{
    if (!isActionAllowed() || m_vips.erase(playerId) == 0)
        return;
    m_protocol->sendRemoveVip(playerId);
}

void Game::editVip(uint32_t playerId, const std::string& description, uint32_t iconId, bool notifyLogin,
                   const std::vector<uint8_t>& groupIds)
{
    if (!isActionAllowed())
        return;
    const auto it = m_vips.find(playerId);
    if (it == m_vips.end())
        return;
    // The message is built before the entry changes: a list or description it cannot carry (refused,
    // or thrown by the write) leaves the entry as the server still has it.
    OutputMessagePtr message;
    if (getFeature(kAdditionalVipInfoFeature)) {
        message = m_protocol->buildVipEdit(playerId, description, iconId, notifyLogin, groupIds);
        if (!message)
            return;
    }
    VipEntry& entry = it->second;
    entry.description = description;
    entry.iconId = iconId;
    entry.notifyLogin = notifyLogin;
    entry.groupIds = groupIds;
    if (message)
        m_protocol->send(message);
}

void Game::editVipGroups(uint8_t type, uint8_t groupId, const std::string& name)
{
    if (!isActionAllowed() || type < kFirstVipGroupEdit || type > kLastVipGroupEdit)
        return;
    m_protocol->sendEditVipGroups(type, groupId, name);
}
