// The kinds of creature the server names: other players, NPCs and monsters (summons among them). They
// add no state of their own; each answers its own kind question, and scripts see its class name.
#pragma once

#include <memory>

#include "client/world/creature.h"

class Player;
using PlayerPtr = std::shared_ptr<Player>;
class Npc;
using NpcPtr = std::shared_ptr<Npc>;
class Monster;
using MonsterPtr = std::shared_ptr<Monster>;

// Logic thread only, as every creature. The user's own character derives from it.
class Player : public Creature
{
public:
    bool isPlayer() const override { return true; }

    // The vocation of the player's own basic data, kept apart from the creature vocation that
    // creature messages and scripts set on any creature (Creature::getVocation): it hides that one
    // on purpose, so the market and the bars read what the server said of the player.
    uint8_t getVocation() const { return m_playerVocation; }
    void setPlayerVocation(uint8_t vocation) { m_playerVocation = vocation; }

private:
    uint8_t m_playerVocation = 0;
};

// Logic thread only, as every creature.
class Npc : public Creature
{
public:
    bool isNpc() const override { return true; }
};

// Logic thread only, as every creature.
class Monster : public Creature
{
public:
    bool isMonster() const override { return true; }
};
