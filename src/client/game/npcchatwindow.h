// What the server's NPC chat window offers: the NPCs it talks for and its answer buttons, in wire order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct NpcChatWindowButton
{
    uint8_t id = 0;
    std::string text;
};

struct NpcChatWindowData
{
    std::vector<uint32_t> npcIds;
    std::vector<NpcChatWindowButton> buttons;
};
