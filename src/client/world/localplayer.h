// The user's own creature, as far as the game session needs it: created at each login, named after
// the character, given the creature id of the login message, and told when a walk must end. Walking,
// inventory and the player's statistics extend this class.
#pragma once

#include <memory>
#include <string>

#include "client/world/creature.h"

class LocalPlayer;
using LocalPlayerPtr = std::shared_ptr<LocalPlayer>;

// Logic thread only.
class LocalPlayer : public Creature
{
public:
    LocalPlayer()
    {
        setPlayer(true);
        setLocalPlayer(true);
    }

    // The character name the session logged in with (the creature's own name until creatures carry one).
    const std::string& getName() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }

    bool isKnown() const { return m_known; }
    void setKnown(bool known) { m_known = known; }

    // Ends the step in progress (the death message stops a walking player).
    void terminateWalk() { stopWalking(); }

private:
    std::string m_name;
    bool m_known = false;
};
