// The creature reader: the new-creature, known-creature and creature-turn forms, who the creature is
// (reused, new, or the local player) and the values applied once the whole form is read.
#include <array>
#include <stdexcept>

#include "client/game/game.h"
#include "client/protocol/protocolgame.h"
#include "client/protocol/readerfeatures.h"
#include "client/world/attachedeffect.h"
#include "client/world/attachedeffectmanager.h"
#include "client/world/creature.h"
#include "client/world/creaturekinds.h"
#include "client/world/localplayer.h"
#include "client/world/map.h"
#include "client/world/outfit.h"
#include "core/logger.h"
#include "net/inputmessage.h"

namespace {

// Turns one creature record of a server message into a creature object. The tag picks the form: a
// turn record is short and returns early, while the new and known forms find their creature
// differently and then share one long tail. That tail is read to its end even without a creature,
// because the next data starts right after it. Its values wait in locals and are applied last,
// apart from vocation, static square, paperdolls and what the icon reader does.
constexpr uint16_t kClientKindByte = 910;
constexpr uint16_t kClientLongForm = 1281;
constexpr uint16_t kClientTrailingByte = 1530;
constexpr uint16_t kClientUnpassable = 854;
constexpr uint16_t kClientTurnUnpassable = 953;
constexpr uint8_t kKindPlayer = 0;
constexpr uint8_t kKindNpc = 2;
constexpr uint8_t kKindMonster = 1;
constexpr uint8_t kKindOwnSummon = 3;
constexpr uint8_t kKindOtherSummon = 4;
constexpr uint8_t kNoSquare = 255;

template<class Kind>
CreaturePtr make() { return std::make_shared<Kind>(); }

// The object a new creature of each kind value is; summons, and the kind without further meaning,
// are monsters. Values past the table are invalid.
constexpr std::array<CreaturePtr (*)(), 6> kCreatureKinds = {
    &make<Player>,  // player
    &make<Monster>, // monster
    &make<Npc>,     // NPC
    &make<Monster>, // summon of the local player
    &make<Monster>, // summon of another master
    &make<Monster>, // valid, no further meaning
};

bool feature(uint8_t f) { return g_game.getFeature(f); }

// Old clients carry no kind byte: the id ranges the server hands out tell players, monsters and NPCs.
uint8_t kindFromId(uint32_t id)
{
    // The tests rise through the ranges, so an upper bound is enough for each: 0x0FFFFFFF is an
    // NPC, 0x10000000 a player, 0x40000000 a monster, and 0x80000000 falls through to NPC again.
    if (id < 0x10000000u)
        return kKindNpc;
    if (id < 0x40000000u)
        return kKindPlayer;
    if (id < 0x80000000u)
        return kKindMonster;
    return kKindNpc;
}

// A walking creature ends its step facing the new way; a standing one turns at once.
void applyDirection(const CreaturePtr& creature, uint8_t direction)
{
    if (creature->isWalking())
        creature->setQueuedDirection(direction);
    else
        creature->setDirection(direction);
}

} // namespace

// Gives back the creature, or null when the id is unknown or the kind is invalid; by then the
// record has been read in full. A tag of 0 means it is still in the message. A tag that is none of
// the three forms throws.
CreaturePtr ProtocolGame::getCreature(InputMessage& msg, int tag)
{
    using namespace ReaderFeature;
    if (tag == 0)
        tag = msg.getU16();
    const uint16_t client = g_game.getClientVersion();
    // Is 0 while there is no local player or it has no id yet; the match by name below depends on
    // that.
    const uint32_t localId = m_localPlayer ? m_localPlayer->getId() : 0;

    if (tag == kCreatureTurnTag) {
        const uint32_t id = msg.getU32();
        // Held for the whole form: script handlers run while it is read.
        const CreaturePtr creature = g_map.getCreatureById(id);
        if (!creature)
            g_logger.error("ProtocolGame::getCreature: invalid creature");
        const uint8_t direction = msg.getU8();
        if (creature)
            applyDirection(creature, direction);
        // The byte says blocked, so 0 means passable. Clients below 953 get no byte and the
        // creature keeps its present state.
        if (client >= kClientTurnUnpassable) {
            const bool passable = msg.getU8() == 0;
            if (creature)
                creature->setPassable(passable);
        }
        return creature;
    }
    if (tag != kNewCreatureTag && tag != kKnownCreatureTag)
        throw std::runtime_error("ProtocolGame::getCreature: invalid creature opcode");

    CreaturePtr creature;
    if (tag == kNewCreatureTag) {
        // Equal ids ask to refresh the object the map already holds; different ids drop the old
        // creature first. If the map has nothing under the shared id, the pointer stays null and a
        // creature is made below.
        const uint32_t removeId = msg.getU32();
        const uint32_t id = msg.getU32();
        if (removeId == id)
            creature = g_map.getCreatureById(id);
        else
            g_map.removeCreatureById(removeId);

        uint8_t kind = client >= kClientKindByte ? msg.getU8() : kindFromId(id);
        uint32_t masterId = 0;
        if (client >= kClientLongForm && kind == kKindOwnSummon)
            masterId = msg.getU32();
        // A summon with a master other than the local player changes kind: kind 3 with master 500
        // and local id 700 becomes 4. Below 1281 no master is sent, so 0 is compared.
        if (kind == kKindOwnSummon && masterId != localId)
            kind = kKindOtherSummon;
        const std::string name = g_game.formatCreatureName(msg.getString());

        if (!creature) {
            // The existing local player object is used instead of a new one, so map and protocol
            // share it. It is matched by id or, while its id is still 0, as a player with the same
            // formatted name.
            if (m_localPlayer &&
                (id == localId || (kind == kKindPlayer && localId == 0 && name == m_localPlayer->getName()))) {
                creature = m_localPlayer;
            } else if (kind >= kCreatureKinds.size()) {
                g_logger.error("ProtocolGame::getCreature: creature type is invalid");
            } else {
                // The size check above keeps the index within 0 to 5. onCreate runs for fresh
                // objects, not for a reused creature or the local player.
                creature = kCreatureKinds[kind]();
                creature->onCreate();
            }
        }
        if (creature) {
            creature->setCreatureId(id);
            creature->setName(name);
            creature->setMasterId(masterId);
            g_map.addCreature(creature);
        }
    } else {
        const uint32_t id = msg.getU32();
        creature = g_map.getCreatureById(id);
        if (!creature)
            g_logger.error("ProtocolGame::getCreature: server said that a creature is known, but it's not");
    }

    const uint8_t healthPercent = msg.getU8();
    const uint8_t direction = msg.getU8();
    const Outfit outfit = getOutfit(msg, true);
    Light light;
    light.intensity = msg.getU8();
    light.color = msg.getU8();
    const uint16_t speed = msg.getU16();
    if (client >= kClientLongForm)
        addCreatureIcon(msg, creature ? creature->getId() : 0);
    if (client >= kClientTrailingByte)
        msg.getU8();
    const uint8_t skull = msg.getU8();
    const uint8_t shield = msg.getU8();
    // Known creatures carry no emblem byte. The 0 used instead leaves the present emblem alone
    // further down.
    const uint8_t emblem = tag == kNewCreatureTag && feature(CreatureEmblems) ? msg.getU8() : 0;
    const uint8_t type = feature(ThingMarks) ? msg.getU8() : 0;
    // This second master id is applied at the end for both forms and replaces the one from the
    // head; for types other than own summon it is 0.
    uint32_t masterId = 0;
    if (client >= kClientLongForm && type == kKindOwnSummon)
        masterId = msg.getU32();
    if (client >= kClientLongForm && type == kKindPlayer) {
        const uint8_t vocation = msg.getU8();
        if (creature)
            creature->setVocation(vocation);
    }
    const uint8_t icon = feature(CreatureIcons) ? msg.getU8() : 0;
    if (feature(ThingMarks)) {
        const uint8_t square = msg.getU8();
        if (creature) {
            if (square == kNoSquare)
                creature->hideStaticSquare();
            else
                creature->showStaticSquare(Color(square, 1.0f));
        }
        if (client < kClientLongForm)
            msg.getU16();
    }
    if (client >= kClientLongForm)
        msg.getU8();
    bool unpassable = true;
    if (client >= kClientUnpassable)
        unpassable = msg.getU8() != 0;
    if (feature(CreaturePaperdolls)) {
        const uint8_t count = msg.getU8();
        for (uint8_t i = 0; i < count; ++i) {
            const PaperdollPtr paperdoll = getPaperdoll(msg);
            if (paperdoll && creature)
                creature->attachPaperdoll(paperdoll);
        }
    }
    std::string shader;
    if (feature(CreatureShader))
        shader = msg.getString();
    std::vector<uint16_t> effectIds;
    if (feature(CreatureAttachedEffects)) {
        // An id takes two bytes: a count of 200 with 60 bytes unread reserves 30 places.
        const uint8_t count = msg.getU8();
        // Never reserve beyond what the message can still hold.
        effectIds.reserve(std::min<size_t>(count, msg.getUnreadSize() / 2));
        for (uint8_t i = 0; i < count; ++i)
            effectIds.push_back(msg.getU16());
    }
    if (!creature)
        return nullptr;

    creature->setHealthPercent(healthPercent);
    applyDirection(creature, direction);
    creature->setOutfit(outfit, true);
    creature->setSpeed(speed);
    creature->setSkull(skull);
    creature->setShield(shield);
    creature->setPassable(!unpassable);
    creature->setLight(light);
    creature->setMasterId(masterId);
    creature->setShader(shader);

    // A snapshot: "onDetach" handlers may change the list while it is walked.
    for (const AttachedEffectPtr& effect : creature->getAttachedEffects()) {
        // Permanent effects survive; the others go, even those the record lists again, which are
        // attached anew below.
        if (!effect->isPermanent())
            creature->detachEffect(effect);
    }
    for (const uint16_t id : effectIds) {
        const AttachedEffectPtr registered = g_attachedEffects.getById(id);
        if (!registered)
            continue;
        bool attached = false;
        for (const AttachedEffectPtr& effect : creature->getAttachedEffects())
            attached = attached || effect->getId() == id;
        if (attached)
            continue;
        // The registered effect is shared, so a clone is changed and attached instead. Marking it
        // non-permanent lets the next full record detach it.
        AttachedEffectPtr copy = registered->clone();
        copy->setPermanent(false);
        creature->attachEffect(copy);
    }
    // For emblem, type and icon a 0 may mean absent, so it does not overwrite the creature's
    // present value.
    if (emblem != 0)
        creature->setEmblem(emblem);
    if (type != 0)
        creature->setType(type);
    if (icon != 0)
        creature->setIcon(icon);
    if (creature == m_localPlayer && !m_localPlayer->isKnown())
        m_localPlayer->setKnown(true);
    return creature;
}
