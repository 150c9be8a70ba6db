// One entry of the VIP list, in the order scripts receive its values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct VipEntry
{
    std::string name;
    uint32_t status = 0;
    std::string description;
    uint32_t iconId = 0;
    bool notifyLogin = false;
    std::vector<uint8_t> groupIds;
};
