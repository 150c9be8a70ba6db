// The mode bytes of every band of protocol versions, as one table with a column per band.
#include "client/protocol/messagemodes.h"

#include <array>

namespace {

constexpr uint8_t kNo = Vsk::MessageNone;
constexpr int kBandCount = 7;

// First protocol version of each band, in column order.
constexpr std::array<uint16_t, kBandCount> kBandStarts = {740, 840, 861, 900, 1036, 1041, 1055};

// One row per mode (0 to 56), one column per band; kNo where the mode has no byte in the band. In the
// first three bands modes 4 and 5 share a byte, and so do 14 and 15.
constexpr uint8_t kModeBytes[Vsk::MessageModeCount][kBandCount] = {
    {0, 0, 0, 0, 0, 0, 0},
    {1, 1, 1, 1, 1, 1, 1},
    {2, 2, 2, 2, 2, 2, 2},
    {3, 3, 3, 3, 3, 3, 3},
    {4, 6, 6, 4, 4, 4, 4},
    {4, 6, 6, 5, 5, 5, 5},
    {kNo, 8, 8, 6, 6, 6, 6},
    {5, 7, 7, 7, 7, 7, 7},
    {12, 15, 12, 8, 8, 8, 8},
    {kNo, kNo, kNo, 9, 9, 9, 9},
    {kNo, kNo, 5, 10, 10, 11, 11},
    {kNo, 4, 4, 11, 12, 12, 12},
    {9, 12, 9, 12, 13, 13, 13},
    {10, 13, 10, 13, 14, 14, 14},
    {11, 14, 11, 14, 15, 15, 15},
    {11, 14, 11, 15, 16, 16, 16},
    {20, 23, 17, 16, 17, 17, 17},
    {18, 21, 15, 17, 18, 18, 18},
    {19, 22, 16, 18, 19, 19, 19},
    {23, 26, 20, 19, 20, 20, 21},
    {22, 25, 19, 20, 21, 21, 22},
    {kNo, kNo, kNo, 21, 22, 22, 23},
    {kNo, kNo, kNo, 22, 23, 23, 24},
    {kNo, kNo, kNo, 23, 24, 24, 25},
    {kNo, kNo, kNo, 24, 25, 25, 26},
    {kNo, kNo, kNo, 25, 26, 26, 27},
    {kNo, kNo, kNo, 26, 27, 27, 28},
    {kNo, kNo, kNo, 27, 28, 28, 29},
    {21, 24, 18, 28, 29, 29, 30},
    {kNo, kNo, kNo, 29, 30, 30, 31},
    {kNo, kNo, kNo, 30, 31, 31, 32},
    {kNo, kNo, kNo, 31, 32, 32, 33},
    {kNo, kNo, kNo, 32, 33, 33, 34},
    {kNo, kNo, kNo, 33, 34, 34, 35},
    {kNo, kNo, kNo, 34, 35, 35, 36},
    {kNo, kNo, kNo, 35, 36, 36, 37},
    {kNo, kNo, kNo, 36, 37, 37, 38},
    {kNo, kNo, kNo, 37, 38, 38, 39},
    {kNo, kNo, kNo, 38, 39, 49, 40},
    {kNo, kNo, kNo, 39, 40, 40, 41},
    {kNo, kNo, kNo, 40, 41, 41, 42},
    {kNo, kNo, kNo, 41, 42, kNo, 43},
    {kNo, kNo, kNo, 42, 43, kNo, 44},
    {17, 20, 14, kNo, kNo, kNo, kNo},
    {16, 19, 13, kNo, kNo, kNo, kNo},
    {25, 18, 22, kNo, kNo, kNo, kNo},
    {24, 27, 21, kNo, kNo, kNo, kNo},
    {6, 9, kNo, kNo, kNo, kNo, kNo},
    {7, 10, kNo, kNo, kNo, kNo, kNo},
    {8, 11, kNo, kNo, kNo, kNo, kNo},
    {kNo, kNo, kNo, kNo, kNo, kNo, 20},
    {kNo, 5, kNo, kNo, kNo, 10, 10},
    {kNo, kNo, kNo, kNo, kNo, kNo, 48},
    {kNo, kNo, kNo, kNo, kNo, kNo, 49},
    {kNo, kNo, kNo, kNo, kNo, kNo, 50},
    {kNo, kNo, kNo, kNo, kNo, kNo, 51},
    {kNo, kNo, kNo, kNo, kNo, kNo, 52},
};

// The current version's byte per mode (kNo for none) and mode per byte (kNo for none). A byte shared by
// two modes translates back to the lower one (4, 14): the talk handler accepts those.
std::array<uint8_t, Vsk::MessageModeCount> toServer = [] {
    std::array<uint8_t, Vsk::MessageModeCount> empty{};
    empty.fill(kNo);
    return empty;
}();
std::array<uint8_t, 256> fromServer = [] {
    std::array<uint8_t, 256> empty{};
    empty.fill(kNo);
    return empty;
}();
int pairCount = 0;

} // namespace

void MessageModeTable::build(uint16_t protocolVersion)
{
    toServer.fill(kNo);
    fromServer.fill(kNo);
    pairCount = 0;

    int band = -1;
    for (int i = kBandCount - 1; i >= 0; --i) {
        if (protocolVersion >= kBandStarts[i]) {
            band = i;
            break;
        }
    }
    if (band < 0)
        return;

    for (uint8_t mode = 0; mode < Vsk::MessageModeCount; ++mode) {
        const uint8_t byte = kModeBytes[mode][band];
        if (byte == kNo)
            continue;
        toServer[mode] = byte;
        ++pairCount;
        if (fromServer[byte] == kNo)
            fromServer[byte] = mode;
    }
}

uint8_t MessageModeTable::translateToServer(uint8_t mode)
{
    return mode < Vsk::MessageModeCount ? toServer[mode] : kNo;
}

uint8_t MessageModeTable::translateFromServer(uint8_t byte) { return fromServer[byte]; }

int MessageModeTable::size() { return pairCount; }
