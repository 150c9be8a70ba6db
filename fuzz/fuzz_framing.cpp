// Fuzzes the frame decoder: every option set, both header layouts, several frames per input so the
// inflater carries state from frame to frame.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "core/logger.h"
#include "net/clientversion.h"
#include "net/protocol.h"

namespace {

// Input: one byte of options (bit 0 layout from 1405, bit 1 checksum, bit 2 sequence numbers, bit 3 XTEA),
// then frames as they arrive on the wire: a 2-byte length and what follows it.
enum OptionBits : uint8_t
{
    kNewLayout = 1,
    kChecksum = 2,
    kSequence = 4,
    kXtea = 8,
};

uint16_t clientVersion = 0;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        g_logger.setLevel(Fw::LogFatal);
        ClientVersion::setSource([] { return clientVersion; });
        return true;
    }();
    (void)quiet;
    if (size < 1)
        return 0;

    const uint8_t options = data[0];
    clientVersion = (options & kNewLayout) ? 1405 : 1404;
    auto protocol = std::make_shared<Protocol>();
    if (options & kChecksum)
        protocol->enableChecksum();
    if (options & kSequence)
        protocol->enabledSequencedPackets();
    if (options & kXtea) {
        protocol->setXteaKey(0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210);
        protocol->enableXteaEncryption();
    }

    size_t at = 1;
    while (at + 2 <= size) {
        protocol->resetInputMessage();
        InputMessage& message = *protocol->getInputMessage();
        message.fillBuffer(data + at, 2);
        const uint16_t length = message.getU16();
        at += 2;
        const uint32_t frameSize = (options & kNewLayout) ? length * 8u + 4u : length;
        if (frameSize == 0 || frameSize > 65535)
            break;
        const size_t take = frameSize < size - at ? frameSize : size - at;
        if (protocol->deframeBody(data + at, take)) {
            // Read what a handler would see, so a wrong size shows up as an overrun.
            volatile uint8_t sink = 0;
            while (!message.eof())
                sink = sink + message.getU8();
        }
        at += take;
    }
    return 0;
}
