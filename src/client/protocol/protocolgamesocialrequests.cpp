// Client messages of channels, the party, the outfit and the VIP list. Most carry one value after the
// opcode; the outfit change is laid out by the client version and the outfit features.
#include <iterator>

#include "client/game/game.h"
#include "client/protocol/protocolgame.h"
#include "client/protocol/readerfeatures.h"
#include "client/world/outfit.h"
#include "net/outputmessage.h"

namespace {

constexpr uint8_t kRequestChannelsOpcode = 0x97;
constexpr uint8_t kJoinChannelOpcode = 0x98;
constexpr uint8_t kLeaveChannelOpcode = 0x99;
constexpr uint8_t kOpenPrivateChannelOpcode = 0x9A;
constexpr uint8_t kCloseNpcChannelOpcode = 0x9E;
constexpr uint8_t kPartyInviteOpcode = 0xA3;
constexpr uint8_t kPartyJoinOpcode = 0xA4;
constexpr uint8_t kPartyRevokeInvitationOpcode = 0xA5;
constexpr uint8_t kPartyPassLeadershipOpcode = 0xA6;
constexpr uint8_t kPartyLeaveOpcode = 0xA7;
constexpr uint8_t kPartyShareExperienceOpcode = 0xA8;
constexpr uint8_t kOpenOwnChannelOpcode = 0xAA;
constexpr uint8_t kInviteToOwnChannelOpcode = 0xAB;
constexpr uint8_t kExcludeFromOwnChannelOpcode = 0xAC;
constexpr uint8_t kRequestOutfitOpcode = 0xD2;
constexpr uint8_t kChangeOutfitOpcode = 0xD3;
constexpr uint8_t kAddVipOpcode = 0xDC;
constexpr uint8_t kRemoveVipOpcode = 0xDD;
constexpr uint8_t kEditVipGroupsOpcode = 0xDF;

// From this client version the experience-share flag comes alone.
constexpr uint16_t kShareExperienceFlagAloneClient = 910;
// From this client version the outfit carries the mount's colours and two framing zero bytes.
constexpr uint16_t kOutfitMountColoursClient = 1281;
// From this client version the outfit says whether the player rides.
constexpr uint16_t kOutfitMountedFlagClient = 1334;
// The u16 familiar of the outfit change.
constexpr uint8_t kPlayerFamiliarsFeature = 123;

// What each VIP group edit carries after its type byte.
enum class VipGroupFields : uint8_t
{
    // Stands for an edit that is not sent: it is the entry of type 0 and the fallback for types
    // past the table.
    None,
    Name,
    IdAndName,
    Id
};
// Indexed by the type byte, so the position is the meaning: 1 carries a name, 2 an id and a name,
// 3 an id. A new type must be added at the index equal to its value.
constexpr VipGroupFields kVipGroupEditFields[] = {VipGroupFields::None, VipGroupFields::Name,
                                                  VipGroupFields::IdAndName, VipGroupFields::Id};

// Puts the opcode first, so callers only append the fields in wire order and then send the
// message.
OutputMessagePtr newMessage(uint8_t opcode)
{
    auto message = std::make_shared<OutputMessage>();
    message->addU8(opcode);
    return message;
}

// The helpers are free functions, so they take the protocol as a parameter to reach its send. Each
// call builds a message of its own and shares no state with the others.
void sendU16Request(ProtocolGame& protocol, uint8_t opcode, uint16_t value)
{
    const auto message = newMessage(opcode);
    message->addU16(value);
    protocol.send(message);
}

void sendU32Request(ProtocolGame& protocol, uint8_t opcode, uint32_t value)
{
    const auto message = newMessage(opcode);
    message->addU32(value);
    protocol.send(message);
}

// The text is passed on as given; an empty string is not filtered out here.
void sendStringRequest(ProtocolGame& protocol, uint8_t opcode, const std::string& value)
{
    const auto message = newMessage(opcode);
    message->addString(value);
    protocol.send(message);
}

} // namespace

void ProtocolGame::sendOpenPrivateChannel(const std::string& receiver)
{
    sendStringRequest(*this, kOpenPrivateChannelOpcode, receiver);
}

void ProtocolGame::sendRequestChannels() { sendOpcode(kRequestChannelsOpcode); }

void ProtocolGame::sendJoinChannel(uint16_t channelId) { sendU16Request(*this, kJoinChannelOpcode, channelId); }

void ProtocolGame::sendLeaveChannel(uint16_t channelId) { sendU16Request(*this, kLeaveChannelOpcode, channelId); }

void ProtocolGame::sendCloseNpcChannel() { sendOpcode(kCloseNpcChannelOpcode); }

void ProtocolGame::sendOpenOwnChannel() { sendOpcode(kOpenOwnChannelOpcode); }

void ProtocolGame::sendInviteToOwnChannel(const std::string& name)
{
    sendStringRequest(*this, kInviteToOwnChannelOpcode, name);
}

void ProtocolGame::sendExcludeFromOwnChannel(const std::string& name)
{
    sendStringRequest(*this, kExcludeFromOwnChannelOpcode, name);
}

void ProtocolGame::sendPartyInvite(uint32_t creatureId) { sendU32Request(*this, kPartyInviteOpcode, creatureId); }

void ProtocolGame::sendPartyJoin(uint32_t creatureId) { sendU32Request(*this, kPartyJoinOpcode, creatureId); }

void ProtocolGame::sendPartyRevokeInvitation(uint32_t creatureId)
{
    sendU32Request(*this, kPartyRevokeInvitationOpcode, creatureId);
}

void ProtocolGame::sendPartyPassLeadership(uint32_t creatureId)
{
    sendU32Request(*this, kPartyPassLeadershipOpcode, creatureId);
}

void ProtocolGame::sendPartyLeave() { sendOpcode(kPartyLeaveOpcode); }

void ProtocolGame::sendPartyShareExperience(bool active)
{
    const auto message = newMessage(kPartyShareExperienceOpcode);
    message->addU8(active ? 1 : 0);
    // Older clients add a zero byte after the flag. Switching sharing on sends opcode, 1, 0 from
    // client 909, but just opcode, 1 from client 910.
    if (g_game.getClientVersion() < kShareExperienceFlagAloneClient)
        message->addU8(0);
    send(message);
}

void ProtocolGame::sendRequestOutfit() { sendOpcode(kRequestOutfitOpcode); }

// Fields are added strictly in wire order, with nothing to mark which are present, so the order of
// these blocks must not change. For client 1281 with wide look types, addons and mounts, and
// without familiars or extensions, the message is opcode 1, zero 1, id 2, colours 4, addons 1,
// mount 2, mount colours 4, zero 1: 16 bytes.
void ProtocolGame::sendChangeOutfit(const Outfit& outfit)
{
    const uint16_t client = g_game.getClientVersion();
    // One flag drives three places, the opening zero, the mount colours and the closing zero, so
    // they appear or vanish together.
    const bool framed = client >= kOutfitMountColoursClient;
    const auto message = newMessage(kChangeOutfitOpcode);
    if (framed)
        message->addU8(0);
    // The width of the id depends on the feature. In the narrow form it is one byte, which holds
    // ids up to 255.
    if (g_game.getFeature(ReaderFeature::LooktypeU16))
        message->addU16(outfit.getId());
    else
        message->addU8(static_cast<uint8_t>(outfit.getId()));
    message->addU8(outfit.getHead());
    message->addU8(outfit.getBody());
    message->addU8(outfit.getLegs());
    message->addU8(outfit.getFeet());
    if (g_game.getFeature(ReaderFeature::PlayerAddons))
        message->addU8(outfit.getAddons());
    if (g_game.getFeature(ReaderFeature::Mounts)) {
        message->addU16(outfit.getMount());
        // The mount's own head, body, legs and feet colours: the client does not choose them.
        if (framed)
            message->addPaddingBytes(4, 0);
    }
    // Derived from the mount id, where 0 means no mount. It depends on the version alone, so it is
    // written even when the mount feature is off and no mount id was sent.
    if (client >= kOutfitMountedFlagClient)
        message->addU8(outfit.getMount() != 0 ? 1 : 0);
    if (g_game.getFeature(kPlayerFamiliarsFeature))
        message->addU16(outfit.getFamiliar());
    // The closing zero comes after the familiar and before the extension fields, which therefore
    // lie outside the framed part.
    if (framed)
        message->addU8(0);
    // Three u16 values and a string, 6 bytes plus the text, added last so that the standard layout
    // before them is the same with or without the feature.
    if (g_game.getFeature(ReaderFeature::OutfitExtensions)) {
        message->addU16(outfit.getWing());
        message->addU16(outfit.getAura());
        message->addU16(outfit.getEffect());
        message->addString(outfit.getShader());
    }
    send(message);
}

void ProtocolGame::sendAddVip(const std::string& name) { sendStringRequest(*this, kAddVipOpcode, name); }

void ProtocolGame::sendRemoveVip(uint32_t playerId) { sendU32Request(*this, kRemoveVipOpcode, playerId); }

// Sends one edit of the VIP groups, with the fields its type needs. A groupId or name the type
// does not use is ignored: type 1 sends type and name, type 2 sends type, id and name, type 3
// sends type and id.
void ProtocolGame::sendEditVipGroups(uint8_t type, uint8_t groupId, const std::string& name)
{
    // The size test comes before the lookup, so type 4 or higher never indexes past the table and
    // becomes None, which returns without sending.
    const VipGroupFields fields = type < std::size(kVipGroupEditFields) ? kVipGroupEditFields[type] : VipGroupFields::None;
    if (fields == VipGroupFields::None)
        return;
    const auto message = newMessage(kEditVipGroupsOpcode);
    message->addU8(type);
    // None has already returned, so excluding Name leaves the two kinds with an id, and excluding
    // Id below leaves the two with a name. The id goes before the name.
    if (fields != VipGroupFields::Name)
        message->addU8(groupId);
    if (fields != VipGroupFields::Id)
        message->addString(name);
    send(message);
}
