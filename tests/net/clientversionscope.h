// Sets the client version the message buffers see for the lifetime of a test.
#pragma once

#include <cstdint>

#include "net/clientversion.h"

class ClientVersionScope
{
public:
    explicit ClientVersionScope(uint16_t version)
    {
        s_version = version;
        ClientVersion::setSource([] { return s_version; });
    }
    ~ClientVersionScope() { ClientVersion::setSource(nullptr); }
    ClientVersionScope(const ClientVersionScope&) = delete;
    ClientVersionScope& operator=(const ClientVersionScope&) = delete;

    void set(uint16_t version) { s_version = version; }

private:
    static inline uint16_t s_version = 0;
};
