// Creature messages: one property of a creature the client already knows. Every field is read before
// the creature is looked up, so a missing creature leaves the message in step.
#include "client/game/game.h"
#include "client/protocol/protocolgame.h"
#include "client/world/attachedeffect.h"
#include "client/world/attachedeffectmanager.h"
#include "client/world/creature.h"
#include "client/world/map.h"
#include "client/world/outfit.h"
#include "core/logger.h"
#include "net/inputmessage.h"
#include "script/luainterface.h"
#include "client/script/sessionevents.h"

namespace {

// Applies single-property updates from the server to creatures the map already holds. A handler
// reads the id and its fields in wire order, looks the creature up through find or the map itself,
// and passes the value to a setter; a miss is logged and changes nothing. Two go further: the data
// message can hand over to the full creature reader or the icon reader, and the helpers message
// informs the scripts instead of the creature. The handlers keep no state between messages.
constexpr uint16_t kClientBaseSpeed = 1059;
constexpr uint16_t kClientMarkKind = 1076;
constexpr uint8_t kMaxTrappers = 8;
constexpr uint8_t kMarkHide = 0;
constexpr uint8_t kMarkStatic = 2;

// The creature, or null with the handler's debug text.
CreaturePtr find(uint32_t id, std::string_view handler)
{
    CreaturePtr creature = g_map.getCreatureById(id);
    if (!creature)
        g_logger.debug("ProtocolGame::{}: could not get creature with id {}", handler, id);
    return creature;
}

} // namespace

void ProtocolGame::parseCreatureHealth(InputMessage& msg)
{
    const uint32_t id = msg.getU32();
    const uint8_t percent = msg.getU8();
    if (const CreaturePtr creature = find(id, "parseCreatureHealth"))
        creature->setHealthPercent(percent);
}

void ProtocolGame::parseCreatureLight(InputMessage& msg)
{
    const uint32_t id = msg.getU32();
    Light light;
    light.intensity = msg.getU8();
    light.color = msg.getU8();
    if (const CreaturePtr creature = find(id, "parseCreatureLight"))
        creature->setLight(light);
}

void ProtocolGame::parseCreatureOutfit(InputMessage& msg)
{
    const uint32_t id = msg.getU32();
    const Outfit outfit = getOutfit(msg, true);
    if (const CreaturePtr creature = find(id, "parseCreatureOutfit"))
        creature->setOutfit(outfit, true);
}

void ProtocolGame::parseCreatureSpeed(InputMessage& msg)
{
    const uint32_t id = msg.getU32();
    // The base speed comes before the speed, from client 1059 on. The 0 used for older clients
    // makes the base speed stay as it is below.
    const uint16_t baseSpeed = g_game.getClientVersion() >= kClientBaseSpeed ? msg.getU16() : 0;
    const uint16_t speed = msg.getU16();
    if (const CreaturePtr creature = find(id, "parseCreatureSpeed")) {
        creature->setSpeed(speed);
        if (baseSpeed != 0)
            creature->setBaseSpeed(baseSpeed);
    }
}

void ProtocolGame::parseCreatureSkulls(InputMessage& msg)
{
    const uint32_t id = msg.getU32();
    const uint8_t skull = msg.getU8();
    if (const CreaturePtr creature = find(id, "parseCreatureSkulls"))
        creature->setSkull(skull);
}

void ProtocolGame::parseCreatureShields(InputMessage& msg)
{
    const uint32_t id = msg.getU32();
    const uint8_t shield = msg.getU8();
    if (const CreaturePtr creature = find(id, "parseCreatureShields"))
        creature->setShield(shield);
}

void ProtocolGame::parseCreatureUnpass(InputMessage& msg)
{
    const uint32_t id = msg.getU32();
    const bool passable = msg.getU8() == 0;
    if (const CreaturePtr creature = find(id, "parseCreatureUnpass"))
        creature->setPassable(passable);
}

void ProtocolGame::parseCreaturesMark(InputMessage& msg)
{
    const uint32_t id = msg.getU32();
    // An int, so that -1 for clients without the byte cannot equal a sent value of 0 to 255; it
    // ends in the timed branch.
    const int kind = g_game.getClientVersion() >= kClientMarkKind ? msg.getU8() : -1;
    const uint8_t color = msg.getU8();
    const CreaturePtr creature = find(id, "parseCreaturesMark");
    if (!creature)
        return;
    if (kind == kMarkHide) {
        creature->hideTimedSquare();
        creature->hideStaticSquare();
    } else if (kind == kMarkStatic) {
        // Colour 0 is shown as 1 and other values stay as sent. Taking a square away is the job of
        // the hide kind, not of a colour.
        creature->showStaticSquare(Color(color == 0 ? 1 : color, 1.0f));
    } else {
        // Takes kind 1, unknown kinds and the -1 of older clients.
        creature->addTimedSquare(color);
    }
}

void ProtocolGame::parseCreatureMark(InputMessage& msg)
{
    const uint32_t id = msg.getU32();
    const uint8_t color = msg.getU8();
    if (const CreaturePtr creature = find(id, "parseCreatureMark"))
        creature->addTimedSquare(color);
}

void ProtocolGame::parseTrappers(InputMessage& msg)
{
    const uint8_t count = msg.getU8();
    // The error does not stop the loop: a count of 10 is logged and its 40 bytes of ids are still
    // read, which keeps the message in step.
    if (count > kMaxTrappers)
        g_logger.error("ProtocolGame::parseTrappers: too many trappers");
    // The lookup result is not used; an unknown id just leaves a debug line.
    for (uint8_t i = 0; i < count; ++i)
        find(msg.getU32(), "parseTrappers");
}

void ProtocolGame::parsePlayerHelpers(InputMessage& msg)
{
    const uint32_t id = msg.getU32();
    const uint16_t helpers = msg.getU16();
    // The creature must be known, yet the scripts receive the number without its id.
    if (find(id, "parsePlayerHelpers"))
        gameevents::onPlayerHelpersUpdate(helpers);
}

void ProtocolGame::parseCreatureType(InputMessage& msg)
{
    const uint32_t id = msg.getU32();
    const uint8_t type = msg.getU8();
    // A 0 is applied here, whereas the full creature record leaves the type alone on 0.
    if (const CreaturePtr creature = find(id, "parseCreatureType"))
        creature->setType(type);
}

void ProtocolGame::parseCreatureTyping(InputMessage& msg)
{
    const uint32_t id = msg.getU32();
    const bool typing = msg.getU8() != 0;
    if (const CreaturePtr creature = find(id, "parseCreatureTyping"))
        creature->setTyping(typing);
}

void ProtocolGame::parseCreatureShader(InputMessage& msg)
{
    const uint32_t id = msg.getU32();
    const std::string shader = msg.getString();
    if (const CreaturePtr creature = find(id, "parseCreatureShader"))
        creature->setShader(shader);
}

void ProtocolGame::parseAttachedEffect(InputMessage& msg)
{
    const uint32_t id = msg.getU32();
    const uint16_t effectId = msg.getU16();
    const CreaturePtr creature = find(id, "parseAttachedEffect");
    if (!creature)
        return;
    // An effect id that is not registered is ignored. The creature gets its own clone, whose
    // permanent flag is not touched here, unlike in the full creature record.
    if (const AttachedEffectPtr registered = g_attachedEffects.getById(effectId))
        creature->attachEffect(registered->clone());
}

void ProtocolGame::parseDetachEffect(InputMessage& msg)
{
    const uint32_t id = msg.getU32();
    const uint16_t effectId = msg.getU16();
    if (const CreaturePtr creature = find(id, "parseDetachEffect"))
        creature->detachEffectById(effectId);
}

void ProtocolGame::parseCreatureData(InputMessage& msg)
{
    const uint32_t id = msg.getU32();
    const uint8_t kind = msg.getU8();
    // Called for its debug line alone. The result is not kept: kind 0 can replace the creature in
    // the map, and kind 14 works from the id.
    find(id, "parseCreatureData");
    switch (kind) {
    case 0:
        // The nested record brings its own creature id; the outer one is not passed on.
        getCreature(msg);
        break;
    case 11: case 12: case 13: {
        const uint8_t vocation = msg.getU8();
        // Looked up after the read, so the vocation byte is consumed for an unknown creature too.
        // The miss has been logged above.
        if (const CreaturePtr creature = g_map.getCreatureById(id))
            creature->setVocation(vocation);
        break;
    }
    case 14:
        addCreatureIcon(msg, id);
        break;
    default:
        break;
    }
}

void ProtocolGame::parseAttachPaperdoll(InputMessage& msg)
{
    const uint32_t id = msg.getU32();
    // Read before the lookup to consume its bytes. A null result is passed over below without a
    // log line.
    const PaperdollPtr paperdoll = getPaperdoll(msg);
    const CreaturePtr creature = g_map.getCreatureById(id);
    if (!creature) {
        g_logger.error("could not get creature with id {}", id);
        return;
    }
    // One of each: a paperdoll the creature already wears is not attached again.
    if (paperdoll && !creature->getPaperdollById(paperdoll->getId()))
        creature->attachPaperdoll(paperdoll);
}

void ProtocolGame::parseDetachPaperdoll(InputMessage& msg)
{
    const uint32_t id = msg.getU32();
    const bool byPriority = msg.getU8() != 0;
    // By id the full 16 bits count; by priority just the low byte does, so 0x0105 selects priority
    // 5.
    const uint16_t value = msg.getU16();
    const CreaturePtr creature = g_map.getCreatureById(id);
    if (!creature) {
        g_logger.error("could not get creature with id {}", id);
        return;
    }
    if (!byPriority) {
        creature->detachPaperdollById(value);
        return;
    }
    // Snapshot first, each detached as itself: a handler may change the list, and another paperdoll
    // with the same id but another priority must stay.
    const auto priority = static_cast<uint8_t>(value & 0xFF);
    // Stays empty when no worn paperdoll has the priority; then nothing is detached and nothing is
    // logged.
    std::vector<PaperdollPtr> matching;
    for (const PaperdollPtr& worn : creature->getPaperdolls())
        if (worn->getPriority() == priority)
            matching.push_back(worn);
    for (const PaperdollPtr& worn : matching)
        creature->detachPaperdoll(worn);
}
