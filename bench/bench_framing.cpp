// Framing throughput: checksum + XTEA + frame on send, and the reverse on receipt, against a plain
// memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "core/logger.h"
#include "net/clientversion.h"
#include "net/outputmessage.h"
#include "net/protocol.h"
#include "net/relayroute.h"

namespace {

// The layout before 1405; below 1200 so connecting sends no world-name line and keeps the checksum.
constexpr uint16_t kClientVersion = 1100;

// Keeps the last frame a protocol sent through it.
class KeepLastRoute : public RelayRoute
{
public:
    bool hasProxies() const override { return false; }
    uint32_t openSession(uint16_t, PacketCallback, ErrorCallback) override { return 1; }
    bool send(uint32_t, const Packet& packet) override
    {
        last = *packet;
        return true;
    }
    void endSession(uint32_t) override {}
    std::vector<uint8_t> last;
};

std::vector<uint8_t> makeBody(size_t size)
{
    std::vector<uint8_t> body(size);
    for (size_t i = 0; i < size; ++i)
        body[i] = static_cast<uint8_t>(i * 131 + 7);
    return body;
}

std::shared_ptr<Protocol> makeProtocol()
{
    ClientVersion::setSource([] { return kClientVersion; });
    auto protocol = std::make_shared<Protocol>();
    protocol->enableChecksum();
    protocol->setXteaKey(0x01234567, 0x89ABCDEF, 0xFEDCBA98, 0x76543210);
    protocol->enableXteaEncryption();
    return protocol;
}

void BM_Memcpy(benchmark::State& state)
{
    const auto body = makeBody(static_cast<size_t>(state.range(0)));
    std::vector<uint8_t> target(body.size());
    for (auto _ : state) {
        std::memcpy(target.data(), body.data(), body.size());
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

// Without a connection the send frames the message in place and drops it, so this is the framing alone
// (plus writing the body into the message).
void BM_SendChecksumXtea(benchmark::State& state)
{
    const auto protocol = makeProtocol();
    const auto body = makeBody(static_cast<size_t>(state.range(0)));
    auto message = std::make_shared<OutputMessage>();
    for (auto _ : state) {
        message->addBytes(body.data(), static_cast<uint32_t>(body.size()));
        protocol->send(message);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_ReceiveChecksumXtea(benchmark::State& state)
{
    g_logger.setLevel(Fw::LogFatal);
    KeepLastRoute route;
    RelayRoute::install(&route);
    const auto sender = makeProtocol();
    sender->connect("proxy", 7171);
    const auto body = makeBody(static_cast<size_t>(state.range(0)));
    auto message = std::make_shared<OutputMessage>();
    message->addBytes(body.data(), static_cast<uint32_t>(body.size()));
    sender->send(message);
    const std::vector<uint8_t> frame = route.last;
    RelayRoute::install(nullptr);

    const auto receiver = makeProtocol();
    InputMessage& input = *receiver->getInputMessage();
    for (auto _ : state) {
        receiver->resetInputMessage();
        input.fillBuffer(frame.data(), 2);
        input.getU16();
        if (!receiver->deframeBody(frame.data() + 2, frame.size() - 2))
            state.SkipWithError("frame did not decode");
        benchmark::DoNotOptimize(input.getReadBuffer());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

BENCHMARK(BM_Memcpy)->Arg(64)->Arg(1024)->Arg(16384);
BENCHMARK(BM_SendChecksumXtea)->Arg(64)->Arg(1024)->Arg(16384);
BENCHMARK(BM_ReceiveChecksumXtea)->Arg(64)->Arg(1024)->Arg(16384);

} // namespace

BENCHMARK_MAIN();
