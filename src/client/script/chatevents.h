// The g_game events of conversation, channels, the VIP list, NPC and player trade, quests, text
// editing and server dialogs. One raiser per event (see eventraiser.h).
#pragma once

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "client/script/eventraiser.h"
#include "client/script/gamevalues.h"
#include "client/world/item.h"

namespace gameevents {
using namespace clientevents;

// Chat and channels.
inline void onTalk(const Text& name, U16 level, U8 mode, const Text& text, U16 channelId, const Position& position)
{
    // The scalar wrappers only refer to the caller's values. That holds because the raise ends
    // before this function returns, and a temporary argument lives that long; a U16 or U8 kept for
    // later would dangle.
    raiseGame(__func__, name, level, mode, text, channelId, position);
}
inline void onTextMessage(U8 mode, const Text& text) { raiseGame(__func__, mode, text); }
inline void onChannelList(const std::vector<std::tuple<uint16_t, std::string>>& channels) { raiseGame(__func__, channels); }
inline void onOpenChannel(U16 channelId, const Text& name) { raiseGame(__func__, channelId, name); }
// Carries no channel id, unlike onOpenOwnPrivateChannel, so the name is all a handler has to
// identify the conversation.
inline void onOpenPrivateChannel(const Text& name) { raiseGame(__func__, name); }
inline void onOpenOwnPrivateChannel(U16 channelId, const Text& name) { raiseGame(__func__, channelId, name); }
inline void onCloseChannel(U16 channelId) { raiseGame(__func__, channelId); }
inline void onChannelEvent(U16 channelId, const Text& name, U8 type) { raiseGame(__func__, channelId, name, type); }
inline void onRuleViolationChannel(U16 channelId) { raiseGame(__func__, channelId); }
inline void onRuleViolationRemove(const Text& name) { raiseGame(__func__, name); }
inline void onRuleViolationCancel(const Text& name) { raiseGame(__func__, name); }
// The argument pack is empty here, so only the field name is passed on.
inline void onRuleViolationLock() { raiseGame(__func__); }

// VIP list.
inline void onAddVip(U32 id, const Text& name, U32 status, const Text& description, U32 iconId, Bool notifyLogin,
                     const std::vector<uint8_t>& groups)
{
    // id, status and iconId are all U32, so exchanging them compiles. The order here has to match
    // the handler's parameters.
    raiseGame(__func__, id, name, status, description, iconId, notifyLogin, groups);
}
inline void onVipGroupChange(const std::vector<std::tuple<uint8_t, std::string, bool>>& groups, U8 groupsLeft)
{
    raiseGame(__func__, groups, groupsLeft);
}

// NPC and player trade.
inline void onOpenNpcTrade(const std::vector<std::tuple<ItemPtr, std::string, uint32_t, uint32_t, uint32_t>>& offers)
{
    // The three 32-bit numbers at the end of each offer carry no names in the type; only their
    // place in the tuple says which is which, so whoever fills an offer and the script must agree
    // on the order.
    raiseGame(__func__, offers);
}
// money must already be a uint64_t: a 32-bit amount is not widened silently but fails to compile,
// so the caller converts it first.
inline void onPlayerGoods(U64 money, const std::vector<std::tuple<ItemPtr, uint16_t>>& goods) { raiseGame(__func__, money, goods); }
inline void onCloseNpcTrade() { raiseGame(__func__); }
// Has the same parameters as onCounterTrade. Calling the wrong one of the two compiles and hands
// one side's items to the other side's handler.
inline void onOwnTrade(const Text& name, const std::vector<ItemPtr>& items) { raiseGame(__func__, name, items); }
inline void onCounterTrade(const Text& name, const std::vector<ItemPtr>& items) { raiseGame(__func__, name, items); }
inline void onCloseTrade() { raiseGame(__func__); }
inline void onItemInfo(const std::vector<std::tuple<ItemPtr, std::string>>& entries) { raiseGame(__func__, entries); }

// Quests.
inline void onQuestLog(const std::vector<std::tuple<uint16_t, std::string, bool>>& quests) { raiseGame(__func__, quests); }
inline void onQuestLine(U16 questId, const std::vector<std::tuple<std::string, std::string, uint16_t>>& missions)
{
    raiseGame(__func__, questId, missions);
}
inline void onQuestTracker(U8 remaining,
                           const std::vector<std::tuple<uint16_t, uint16_t, std::string, std::string, std::string>>& missions)
{
    raiseGame(__func__, remaining, missions);
}
// The five values have the types and order of one entry in onQuestTracker's list, but they arrive
// as separate arguments instead of inside a list.
inline void onUpdateQuestTracker(U16 first, U16 second, const Text& name, const Text& description, const Text& state)
{
    raiseGame(__func__, first, second, name, description, state);
}

// Dialogs and editing.
inline void onModalDialog(U32 dialogId, const Text& title, const Text& message,
                          const std::vector<std::tuple<uint8_t, std::string>>& buttons, U8 enterButton, U8 escapeButton,
                          const std::vector<std::tuple<uint8_t, std::string>>& choices, Bool priority)
{
    // buttons and choices have the same type, and so do enterButton and escapeButton, so position
    // is all that keeps them apart. The choices come after the two button ids, not next to the
    // button list.
    raiseGame(__func__, dialogId, title, message, buttons, enterButton, escapeButton, choices, priority);
}
// itemId and maxLength are both U16, and text, writer and date are all texts, so a swap within
// either group is not caught by the compiler.
inline void onEditText(U32 windowId, U16 itemId, U16 maxLength, const Text& text, const Text& writer, const Text& date)
{
    raiseGame(__func__, windowId, itemId, maxLength, text, writer, date);
}
inline void onEditList(U32 windowId, U8 listId, const Text& text) { raiseGame(__func__, windowId, listId, text); }
inline void onNpcChatWindow(const NpcChatWindowData& data) { raiseGame(__func__, data); }
inline void onNpcChatWindowClose() { raiseGame(__func__); }
inline void onReceiveExivaOptions(Bool first, Bool second, Bool third, Bool fourth, Bool fifth, Bool sixth,
                                  const std::vector<std::string>& firstNames, const std::vector<std::string>& secondNames,
                                  const std::vector<std::string>& thirdNames, const std::vector<std::string>& fourthNames)
{
    // Six flags of one type are followed by four lists of one type, so nothing but the order links
    // a flag or a list to its meaning in the handler.
    raiseGame(__func__, first, second, third, fourth, fifth, sixth, firstNames, secondNames, thirdNames, fourthNames);
}

} // namespace gameevents
