// The numbered optional features of the game protocol that the session, the login packet, the
// dispatcher and the message families test. Other numbers may be set and tested too; they switch
// nothing here.
#pragma once

#include <cstdint>

namespace Vsk {

enum GameFeature : uint8_t
{
    GameProtocolChecksum = 1,
    GameAccountNames = 2,
    GameChallengeOnLogin = 3,
    GamePenalityOnDeath = 4,
    GameNpcTradeHeader = 5,
    GameMounts = 12,
    GameFormatCreatureName = 22,
    GameClientPing = 24,
    GameExtendedClientPing = 25,
    GameChangeMapAwareRange = 30,
    GameAttackSequence = 32,
    GameEnterGameOnlyOnEnter = 35,
    GameNewSpeedLaw = 36,
    GameTradeAmountsU16 = 39,
    GameContainerPagination = 40,
    GameLooktypeU16 = 42,
    GameOutfitList = 49,
    GamePVPMode = 50,
    GameEditTextDate = 51,
    GameVipDetails = 52,
    GameBrowseField = 58,
    GameMessageSizeCheck = 61,
    GameLoginPacketZeroByte = 62,
    GameLoginPacketEncryption = 63,
    GameClientVersion = 64,
    GameContentRevision = 65,
    GameAuthenticator = 67,
    GameSessionKey = 69,
    GameDeathType = 70,
    GameIngameStore = 73,
    GameStoreStates = 74,
    GameStoreOpenCategory = 75,
    GameItemTiers = 86,
    GameSequencedPackets = 90,
    GameTournamentPackets = 92,
    GameIgnoredDistanceMissile = 95,
    GameVipGroups = 96,
    GameDroppedPreyRerolls = 97,
    GameGoodsMoney64 = 98,
    GameNoProtobuf = 100,
    GameItemShader = 101,
    GameCountU16 = 104,
    GameMarketDetailExtra = 110,
    GameNoBugReport = 111,
    GameContainerFilter = 113,
    GameOutfitExtensions = 118,
    GameFamiliars = 123,
    GameCombatModesWithoutFightMode = 136,
    LastGameFeature = 137,
};

} // namespace Vsk
