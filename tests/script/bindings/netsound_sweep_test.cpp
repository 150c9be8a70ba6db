// Every network and sound binding called by a script on a live object with nil for each argument,
// then with values of a wrong kind: each call returns or raises a script error, and the errors are
// the cast error or one that the operation itself names.
#include <gtest/gtest.h>

#include <string>

#include "net/connection.h"
#include "net/netpoll.h"
#include "script/bindings/soundbindingstest.h"

namespace {

using namespace std::chrono_literals;

using soundbindingstest::SoundBindingsTest;

class NetSoundSweepTest : public SoundBindingsTest
{
protected:
    void TearDown() override
    {
        run("for _, o in pairs(objects) do if o.getClassName and o:getClassName() == 'Server' and o:isOpen() then "
            "o:close() end end objects = nil");
        pollFor(5ms);
        SoundBindingsTest::TearDown();
    }
};

TEST_F(NetSoundSweepTest, NilAndWrongKindsGiveResultsOrNamedErrors)
{
    // Errors the operations raise themselves for what nil or a wrong kind turns into.
    run(R"(
        objects = {
            Server = Server.create(0), Protocol = Protocol.create(), InputMessage = InputMessage.create(),
            OutputMessage = OutputMessage.create(), SoundSource = SoundSource.create(),
            SoundEffect = g_sounds.createSoundEffect(), SoundChannel = g_sounds.getChannel(1),
        }
        local owners = {'Server', 'Connection', 'Protocol', 'InputMessage', 'OutputMessage', 'g_sounds',
                        'SoundSource', 'SoundEffect', 'SoundChannel'}
        local named = {'attempt to cast a ', 'InputMessage eof reached', 'Protocol.send needs an OutputMessage',
                       'RSA', 'rsa', 'insufficient bytes in buffer to encrypt', 'OutputMessage max buffer size reached',
                       'unable to', 'out of range', 'Bad file descriptor', 'not found', 'no such'}
        local wrongKinds = {{}, print, true, coroutine.create(print), OutputMessage.create()}
        unexpected = {}
        calls = 0
        local function call(owner, name, fn, self, value)
            local args = {}
            for i = 1, 5 do args[i] = value end
            local ok, err
            if self ~= nil then
                ok, err = pcall(fn, self, args[1], args[2], args[3], args[4], args[5])
            else
                ok, err = pcall(fn, args[1], args[2], args[3], args[4], args[5])
            end
            calls = calls + 1
            if not ok then
                local known = false
                for _, part in ipairs(named) do
                    if tostring(err):find(part, 1, true) then known = true end
                end
                if not known then unexpected[#unexpected + 1] = owner .. '.' .. name .. ': ' .. tostring(err) end
            end
        end
        for _, owner in ipairs(owners) do
            local class = _G[owner]
            local self = objects[owner]
            for name, fn in pairs(class) do
                if type(fn) == 'function' and name ~= 'getClassName' and name ~= 'getFieldsTable' then
                    call(owner, name, fn, self, nil)
                    for _, value in ipairs(wrongKinds) do call(owner, name, fn, self, value) end
                end
            end
        end
    )");
    EXPECT_EQ(eval<int>("#unexpected"), 0) << eval<std::string>("table.concat(unexpected, '\\n')");
    EXPECT_GT(eval<int>("calls"), 90 * 6 - 1);
    pollFor(5ms);
}

} // namespace
