// The single-message actions that belong to no feature window: text and list window answers, rule
// violations and bug and debug reports, the quest log, equipping, mounting, item information, modal
// dialog answers, field browsing, container paging, offline training, the tutorial vocation choice,
// the game master's teleport and inspections. Each passes the gate (the debug report excepted) and
// sends one message; none changes the session.
#include <algorithm>
#include <iterator>

#include "client/game/game.h"
#include "client/game/gamefeatures.h"
#include "client/game/inspectobjecttypes.h"
#include "client/protocol/protocolgame.h"
#include "client/world/item.h"
#include "core/logger.h"
#include "net/outputmessage.h"

namespace {

// These values become the first byte of the messages built below: opcodeMessage writes one before
// any field, and the fields that follow must keep the order the receiver reads for that opcode.
constexpr uint8_t kEditTextOpcode = 0x89;
constexpr uint8_t kEditListOpcode = 0x8A;
constexpr uint8_t kOpenRuleViolationOpcode = 0x9B;
constexpr uint8_t kCloseRuleViolationOpcode = 0x9C;
constexpr uint8_t kCancelRuleViolationOpcode = 0x9D;
constexpr uint8_t kReportBugOpcode = 0xE6;
constexpr uint8_t kReportRuleViolationOpcode = 0xE7;
constexpr uint8_t kDebugReportOpcode = 0xE8;
constexpr uint8_t kRequestQuestLogOpcode = 0xF0;
constexpr uint8_t kRequestQuestLineOpcode = 0xF1;
constexpr uint8_t kMountOpcode = 0xD4;
constexpr uint8_t kRequestItemInfoOpcode = 0xF3;
constexpr uint8_t kAnswerModalDialogOpcode = 0xF9;
constexpr uint8_t kBrowseFieldOpcode = 0xCB;
constexpr uint8_t kSeekInContainerOpcode = 0xCC;
constexpr uint8_t kStartOfflineTrainingOpcode = 0x74;
constexpr uint8_t kTutorialChangeVocationOpcode = 0x6E;
constexpr uint8_t kGmTeleportOpcode = 0x73;
constexpr uint8_t kInspectObjectOpcode = 0xCD;
constexpr uint8_t kInspectCharacterOpcode = 0xCE;
// Bug reports name their category from this protocol on; the reports sent are always of this one.
constexpr uint16_t kProtocolBugCategory = 1001;
constexpr uint8_t kBugCategoryOther = 3;
// Highest training kind that is sent: 0 to 6 pass, 7 and above are dropped before a message is
// built.
constexpr uint8_t kLastTrainingKind = 6;
// The kinds that are inspected by an id and a value. inspectionObject searches this list, so a new
// kind of that layout must be added here or its requests are silently dropped.
constexpr Vsk::InspectObjectTypes kInspectableById[] = {Vsk::InspectObjectKind1, Vsk::InspectObjectKind3,
                                                        Vsk::InspectObjectKind4};

// Makes a fresh message for each call, with the opcode already in front. Callers append their
// fields in wire order, then hand it to sendOn.
OutputMessagePtr opcodeMessage(uint8_t opcode)
{
    auto message = std::make_shared<OutputMessage>();
    message->addU8(opcode);
    return message;
}

// Takes the result of connectedProtocol, which is null when there is no live connection; the
// message is then dropped without an error.
void sendOn(const ProtocolGamePtr& protocol, const OutputMessagePtr& message)
{
    if (protocol)
        protocol->send(message);
}

} // namespace

// A closed gate (offline, no local player, dead or disconnected) ends the call silently. Unlike
// talk, empty text is still sent, so a window can be answered with its text cleared.
void Game::editText(uint32_t windowId, const std::string& text)
{
    if (!isActionAllowed())
        return;
    const auto message = opcodeMessage(kEditTextOpcode);
    message->addU32(windowId);
    message->addString(text);
    sendOn(connectedProtocol(), message);
}

void Game::editList(uint32_t windowId, uint8_t listValue, const std::string& text)
{
    if (!isActionAllowed())
        return;
    // The list value goes ahead of the window id here, while editText starts with the window id.
    // The two layouts are not interchangeable.
    const auto message = opcodeMessage(kEditListOpcode);
    message->addU8(listValue);
    message->addU32(windowId);
    message->addString(text);
    sendOn(connectedProtocol(), message);
}

void Game::openRuleViolation(const std::string& name)
{
    if (!isActionAllowed())
        return;
    const auto message = opcodeMessage(kOpenRuleViolationOpcode);
    message->addString(name);
    sendOn(connectedProtocol(), message);
}

void Game::closeRuleViolation(const std::string& name)
{
    if (!isActionAllowed())
        return;
    const auto message = opcodeMessage(kCloseRuleViolationOpcode);
    message->addString(name);
    sendOn(connectedProtocol(), message);
}

void Game::cancelRuleViolation()
{
    // The opcode is the whole message; unlike opening and closing, cancelling names nobody.
    if (isActionAllowed())
        sendOn(connectedProtocol(), opcodeMessage(kCancelRuleViolationOpcode));
}

void Game::reportBug(const std::string& text)
{
    if (!isActionAllowed())
        return;
    const auto message = opcodeMessage(kReportBugOpcode);
    // The category byte sits between the opcode and the text, and only from the version where it
    // is expected. At 1000 the text follows the opcode directly; at 1001 a 3 comes first. Sending
    // it to an older protocol would shift the text by one byte.
    if (getProtocolVersion() >= kProtocolBugCategory)
        message->addU8(kBugCategoryOther);
    message->addString(text);
    sendOn(connectedProtocol(), message);
}

void Game::reportRuleViolation(const std::string& firstText, uint8_t firstValue, uint8_t secondValue,
                               const std::string& secondText, const std::string& thirdText, uint16_t number,
                               bool flag)
{
    if (!isActionAllowed())
        return;
    // The fields go out in parameter order, with the two single bytes between the first and second
    // text, and the flag last as 1 or 0.
    const auto message = opcodeMessage(kReportRuleViolationOpcode);
    message->addString(firstText);
    message->addU8(firstValue);
    message->addU8(secondValue);
    message->addString(secondText);
    message->addString(thirdText);
    message->addU16(number);
    message->addU8(flag ? 1 : 0);
    sendOn(connectedProtocol(), message);
}

void Game::debugReport(const std::string& first, const std::string& second, const std::string& third,
                       const std::string& fourth)
{
    // Not bound to the player's state: a report of a failure goes out while dead too. Before the login
    // packet it would reach the server ahead of the login, unencrypted, so it waits for none.
    if (!m_protocol || !m_protocol->isLoginSent())
        return;
    const auto message = opcodeMessage(kDebugReportOpcode);
    message->addString(first);
    message->addString(second);
    message->addString(third);
    message->addString(fourth);
    // Sent straight on m_protocol, since the guard above has already ruled out null and this
    // report depends on the login having been sent, not on the action gate.
    m_protocol->send(message);
}

void Game::requestQuestLog()
{
    if (isActionAllowed())
        sendOn(connectedProtocol(), opcodeMessage(kRequestQuestLogOpcode));
}

void Game::requestQuestLine(uint16_t questId)
{
    if (!isActionAllowed())
        return;
    const auto message = opcodeMessage(kRequestQuestLineOpcode);
    message->addU16(questId);
    sendOn(connectedProtocol(), message);
}

void Game::equipItem(const ItemPtr& item)
{
    if (!isActionAllowed() || !item)
        return;
    // Narrowed once, so the classification lookup and the message use the same 16-bit id.
    const auto itemId = static_cast<uint16_t>(item->getId());
    // Used below without a null test: isActionAllowed has just checked the same protocol and its
    // connection, and nothing in between changes the session. Moving this above the gate would
    // lose that guarantee.
    const ProtocolGamePtr protocol = connectedProtocol();
    // Both conditions are needed for the tier form. With the feature off, or for an unclassified
    // item, the count or subtype is sent instead.
    if (getFeature(Vsk::GameItemTiers) && isClassifiedItemType(itemId))
        protocol->sendEquipByTier(itemId, item->getTier());
    else
        protocol->sendEquipByCount(itemId, item->getCountOrSubType());
}

// Works from a bare id, so the caller's value takes on the meaning of the chosen branch: 2 is sent
// as tier 2 for a classified item when tiers are on, and as count 2 otherwise.
void Game::equipItemId(uint16_t itemId, uint8_t value)
{
    if (!isActionAllowed())
        return;
    const ProtocolGamePtr protocol = connectedProtocol();
    if (getFeature(Vsk::GameItemTiers) && isClassifiedItemType(itemId))
        protocol->sendEquipByTier(itemId, value);
    else
        protocol->sendEquipByCount(itemId, value);
}

void Game::mount(bool mount)
{
    if (!isActionAllowed())
        return;
    // Checked after the gate, so the error is logged only when the player could otherwise act.
    // Browsing a field or paging a container without its feature returns silently instead.
    if (!getFeature(Vsk::GameMounts)) {
        g_logger.error("ProtocolGame::sendMountStatus does not support the current protocol.");
        return;
    }
    const auto message = opcodeMessage(kMountOpcode);
    message->addU8(mount ? 1 : 0);
    sendOn(connectedProtocol(), message);
}

void Game::requestItemInfo(const ItemPtr& item, uint8_t index)
{
    if (!isActionAllowed() || !item)
        return;
    const auto message = opcodeMessage(kRequestItemInfoOpcode);
    // The subtype precedes the id and keeps only its low eight bits: 300 would go out as 44.
    message->addU8(static_cast<uint8_t>(item->getSubType()));
    message->addU16(static_cast<uint16_t>(item->getId()));
    message->addU8(index);
    sendOn(connectedProtocol(), message);
}

void Game::answerModalDialog(uint32_t dialogId, uint8_t firstChoice, uint8_t secondChoice)
{
    if (!isActionAllowed())
        return;
    const auto message = opcodeMessage(kAnswerModalDialogOpcode);
    message->addU32(dialogId);
    message->addU8(firstChoice);
    message->addU8(secondChoice);
    sendOn(connectedProtocol(), message);
}

void Game::browseField(const Position& position)
{
    if (!isActionAllowed() || !getFeature(Vsk::GameBrowseField))
        return;
    const auto message = opcodeMessage(kBrowseFieldOpcode);
    ProtocolGame::putPosition(*message, position);
    sendOn(connectedProtocol(), message);
}

void Game::seekInContainer(uint8_t containerId, uint16_t index)
{
    if (!isActionAllowed() || !getFeature(Vsk::GameContainerPagination))
        return;
    const auto message = opcodeMessage(kSeekInContainerOpcode);
    message->addU8(containerId);
    message->addU16(index);
    // The extra byte belongs at the end and only when the feature is on; it is a fixed 0, whatever
    // container or index is asked for.
    if (getFeature(Vsk::GameContainerFilter))
        message->addU8(0);
    sendOn(connectedProtocol(), message);
}

void Game::sendStartOfflineTraining(uint8_t trainingKind)
{
    if (!isActionAllowed() || trainingKind > kLastTrainingKind)
        return;
    const auto message = opcodeMessage(kStartOfflineTrainingOpcode);
    message->addU8(trainingKind);
    sendOn(connectedProtocol(), message);
}

void Game::sendTutorialChangeVocation(uint8_t vocation)
{
    if (!isActionAllowed())
        return;
    const auto message = opcodeMessage(kTutorialChangeVocationOpcode);
    message->addU8(vocation);
    sendOn(connectedProtocol(), message);
}

void Game::sendGmTeleport(const Position& position)
{
    if (!isActionAllowed())
        return;
    const auto message = opcodeMessage(kGmTeleportOpcode);
    ProtocolGame::putPosition(*message, position);
    sendOn(connectedProtocol(), message);
}

void Game::inspectionNormalObject(const Position& position)
{
    if (!isActionAllowed())
        return;
    const auto message = opcodeMessage(kInspectObjectOpcode);
    // Shares its opcode with inspectionObject. This kind byte tells the two layouts apart: a
    // position follows here, an id and a value there.
    message->addU8(Vsk::InspectObjectAtPosition);
    ProtocolGame::putPosition(*message, position);
    sendOn(connectedProtocol(), message);
}

void Game::inspectionObject(Vsk::InspectObjectTypes kind, uint16_t id, uint8_t value)
{
    // A kind outside the list is refused, including the position kind, because the id and value
    // written below would not match the layout that kind announces.
    if (!isActionAllowed() || std::find(std::begin(kInspectableById), std::end(kInspectableById), kind) ==
                                  std::end(kInspectableById))
        return;
    const auto message = opcodeMessage(kInspectObjectOpcode);
    message->addU8(kind);
    message->addU16(id);
    message->addU8(value);
    sendOn(connectedProtocol(), message);
}

void Game::inspectCharacter(uint32_t creatureId, uint8_t value)
{
    // Id 0 names no creature (attack and follow send it for no target), so nothing is requested
    // for it.
    if (!isActionAllowed() || creatureId == 0)
        return;
    const auto message = opcodeMessage(kInspectCharacterOpcode);
    // The value is written before the creature id, the reverse of the parameter order.
    message->addU8(value);
    message->addU32(creatureId);
    sendOn(connectedProtocol(), message);
}
