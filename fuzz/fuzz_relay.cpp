// Fuzzes the relay stream as a relay could send it: size fields and bodies read as the relay reader
// does, data bodies handed to a session that orders, deduplicates and acknowledges them.
#include <cstddef>
#include <cstdint>

#include "net/relayframe.h"
#include "net/relaysessionstate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RelaySessionState session(7);
    // Some frames waiting for acknowledgement, so acknowledgements have something to remove.
    for (uint8_t i = 0; i < 8; ++i)
        session.send(&i, 1);
    size_t pos = 0;
    while (pos + relay::kSizeField <= size) {
        const size_t body = relay::readU16(data + pos);
        pos += relay::kSizeField;
        if (body < relay::kHeaderBody || pos + body > size)
            break; // the reader drops the relay here
        const relay::Body frame = relay::readBody(data + pos, body);
        if (frame.kind == relay::Body::Malformed)
            break;
        if (frame.kind == relay::Body::Data) {
            if (frame.data < data + pos || frame.data + frame.dataSize > data + pos + body)
                __builtin_trap();
            for (const auto& packet : session.receive(frame.packetId, frame.acknowledgement, frame.data, frame.dataSize))
                if (packet->size() < relay::kSizeField)
                    __builtin_trap();
        }
        pos += body;
    }
    if (session.pendingReceived() > RelaySessionState::kMaxReceiveAhead)
        __builtin_trap();
    return 0;
}
