// The scripted game server's steps.
#include "support/scriptedgameserver.h"

#include <stdexcept>

#include "support/rsakeypair.h"

namespace {

// Little-endian: bytes 78 56 34 12 give 0x12345678. The casts come before the shifts so that a
// high top byte does not overflow int.
uint32_t getU32(const uint8_t* at)
{
    return static_cast<uint32_t>(at[0]) | (static_cast<uint32_t>(at[1]) << 8) | (static_cast<uint32_t>(at[2]) << 16) |
           (static_cast<uint32_t>(at[3]) << 24);
}

} // namespace

void GameServerScript::waitFor(size_t count)
{
    // m_consumed is an offset into everything received, so the target is an absolute size. Waiting
    // does not move the offset; the expect steps do that.
    const size_t need = m_consumed + count;
    if (!m_server.waitUntil([need](const Bytes& received) { return received.size() >= need; }, m_timeout))
        throw std::runtime_error("timed out waiting for " + std::to_string(count) + " bytes from the client");
}

std::string GameServerScript::expectWorldLine()
{
    const size_t from = m_consumed;
    if (!m_server.waitUntil(
            [from](const Bytes& received) {
                for (size_t i = from; i < received.size(); ++i)
                    if (received[i] == '\n')
                        return true;
                return false;
            },
            m_timeout))
        throw std::runtime_error("timed out waiting for the world line");
    const Bytes received = m_server.received();
    size_t end = from;
    // Needs no bounds check, as the wait above has already seen a line feed at or after this
    // offset.
    while (received[end] != '\n')
        ++end;
    // Steps over the line feed, so bytes that came in with the line are left for expectFrame.
    // "abc" and a line feed at offset 0 return three characters and leave the offset at 4.
    m_consumed = end + 1;
    return std::string(received.begin() + static_cast<std::ptrdiff_t>(from),
                       received.begin() + static_cast<std::ptrdiff_t>(end));
}

Bytes GameServerScript::expectFrame()
{
    waitFor(2);
    for (;;) {
        const Bytes received = m_server.received();
        Bytes rest(received.begin() + static_cast<std::ptrdiff_t>(m_consumed), received.end());
        const size_t before = rest.size();
        if (auto decoded = m_codec.decode(rest)) {
            // decode removes the frame from the front of rest, so the shrinkage is the frame's
            // size: 30 bytes before and 10 after move the offset by 20.
            m_consumed += before - rest.size();
            return std::move(decoded->body);
        }
        // Asks for one byte more than the failed attempt had, so the loop sleeps until there is
        // something new to try. The timeout starts afresh each round.
        waitFor(before + 1);
    }
}

GameServerScript::Login GameServerScript::expectLogin(bool rsa)
{
    Login login;
    login.body = expectFrame();
    if (!rsa)
        return login;
    const RsaKeyPair& pair = RsaKeyPair::get();
    const auto size = static_cast<size_t>(pair.size());
    if (login.body.size() < size)
        throw std::runtime_error("login frame shorter than the RSA block");
    // The encrypted block is the tail of the body; whatever precedes it stays readable in
    // login.body.
    login.block = pair.decrypt(Bytes(login.body.end() - static_cast<std::ptrdiff_t>(size), login.body.end()));
    if (login.block[0] != 0)
        throw std::runtime_error("the decrypted login block does not start with 0");
    // The key follows the zero byte, as four words at offsets 1, 5, 9 and 13.
    for (int i = 0; i < 4; ++i)
        login.key[static_cast<size_t>(i)] = getU32(login.block.data() + 1 + 4 * i);
    // Starts from the current options so that just the encryption settings change. The client's
    // next frame is decoded with the new key.
    FrameOptions options = m_options;
    options.xtea = true;
    options.key = login.key;
    setOptions(options);
    return login;
}

void GameServerScript::expectSilence(std::chrono::milliseconds time)
{
    // Bytes that arrived earlier but were not consumed also fail this step, at once. Success takes
    // the full time.
    const size_t need = m_consumed + 1;
    if (m_server.waitUntil([need](const Bytes& received) { return received.size() >= need; }, time))
        throw std::runtime_error("the client sent bytes where none were expected");
}

void GameServerScript::send(const Bytes& body) { m_server.send(m_codec.encode(body)); }

void GameServerScript::sendRaw(const Bytes& bytes) { m_server.send(bytes); }

void GameServerScript::setOptions(const FrameOptions& options)
{
    // Both copies must change together: the codec frames with its own, while expectLogin builds
    // the next options from this one.
    m_options = options;
    m_codec.setOptions(options);
}

// ---- ScriptedGameServer ----

ScriptedGameServer::~ScriptedGameServer() { join(); }

void ScriptedGameServer::play(const FrameOptions& options, Script script)
{
    // An earlier script has to end first: assigning to a joinable std::thread terminates the
    // process, and the old script could still write the results reset below.
    join();
    m_finished = false;
    {
        std::lock_guard lock(m_mutex);
        m_failure.clear();
    }
    m_thread = std::thread([this, options, script = std::move(script)] {
        try {
            GameServerScript steps(m_server, options);
            script(steps);
        } catch (const std::exception& e) {
            std::lock_guard lock(m_mutex);
            m_failure = e.what();
        }
        // Set after the failure text, so a test that sees finished() return true reads the final
        // failure().
        m_finished = true;
    });
}

std::string ScriptedGameServer::failure() const
{
    std::lock_guard lock(m_mutex);
    return m_failure;
}

void ScriptedGameServer::join()
{
    // The check lets play, a test and the destructor call this in turn, with or without a script
    // started.
    if (m_thread.joinable())
        m_thread.join();
}
