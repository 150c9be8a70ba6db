// Pushes of the thing-type records.
#include "client/script/thingvalues.h"

#include "script/luainterface.h"

int pushScriptValue(const MarketData& market)
{
    g_lua.createTable(0, 6);
    g_lua.pushNumber(market.category);
    g_lua.setField(-2, "category");
    g_lua.pushString(market.name);
    g_lua.setField(-2, "name");
    g_lua.pushNumber(market.requiredLevel);
    g_lua.setField(-2, "requiredLevel");
    g_lua.pushNumber(market.restrictVocation);
    g_lua.setField(-2, "restrictVocation");
    g_lua.pushNumber(market.showAs);
    g_lua.setField(-2, "showAs");
    g_lua.pushNumber(market.tradeAs);
    g_lua.setField(-2, "tradeAs");
    return 1;
}

int pushScriptValue(const NPCData& offer)
{
    g_lua.createTable(0, 6);
    g_lua.pushString(offer.name);
    g_lua.setField(-2, "name");
    g_lua.pushString(offer.location);
    g_lua.setField(-2, "location");
    g_lua.pushNumber(offer.salePrice);
    g_lua.setField(-2, "salePrice");
    g_lua.pushNumber(offer.buyPrice);
    g_lua.setField(-2, "buyPrice");
    g_lua.pushNumber(offer.currencyObjectTypeId);
    g_lua.setField(-2, "currencyObjectTypeId");
    g_lua.pushString(offer.currencyQuestFlagDisplayName);
    g_lua.setField(-2, "currencyQuestFlagDisplayName");
    return 1;
}
