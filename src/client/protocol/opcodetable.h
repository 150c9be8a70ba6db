// The server opcode table as data: each row names an opcode, the condition under which the row gives
// the opcode's meaning, the handler's name and the handler. Rows of one opcode are tried in order; the
// first whose condition holds decides. A row without a handler (its message family not built yet) and
// an opcode without a row take the unhandled-opcode path.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

class Game;
class InputMessage;
class ProtocolGame;

struct OpcodeCondition
{
    enum Kind : uint8_t
    {
        Always,
        FeatureSet,
        FeatureClear,
        ClientAtLeast,
        ClientBelow,
    };

    Kind kind = Always;
    uint16_t value = 0;

    bool holds(const Game& game) const;
};

using OpcodeHandler = void (ProtocolGame::*)(InputMessage&);

struct OpcodeRow
{
    uint8_t opcode;
    OpcodeCondition condition;
    std::string_view name;
    OpcodeHandler handler;
};

namespace OpcodeTable {

// The row that gives the opcode its meaning under the game's versions and features; null without one.
const OpcodeRow* find(uint8_t opcode, const Game& game);
// The same answer, from a table of every opcode's row that is rebuilt when the game's versions or
// features change (the dispatcher's path). Logic thread only.
const OpcodeRow* resolve(uint8_t opcode, const Game& game);
// Every row, in opcode order.
std::span<const OpcodeRow> rows();

} // namespace OpcodeTable
