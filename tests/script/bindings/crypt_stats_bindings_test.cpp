// g_crypt and g_stats from a script: sealed values round trip whole, digests of every byte, and the
// statistics reports by type.
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "core/stats.h"
#include "net/crypt.h"
#include "net/proxymanager.h"
#include "platform/tempdir.h"
#include "script/bindings/bindingstest.h"

namespace {

class CryptBindingsTest : public BindingsTest
{
protected:
    void SetUp() override
    {
        BindingsTest::SetUp();
        g_crypt.setKeyDirectory(m_dir.path().string());
        g_crypt.setIdentitySource([] { return MachineIdentity{"veskar", "Test CPU", "Linux", "/home/user/"}; });
    }

    void TearDown() override
    {
        g_crypt.terminate();
        BindingsTest::TearDown();
    }

    TempDir m_dir;
};

TEST_F(CryptBindingsTest, SealedValuesComeBackWhole)
{
    const char* values[] = {"''", "'plain text'", "'a\\0b\\255\\0'", "string.rep('0123456789abcdef', 256)"};
    for (const char* value : values) {
        SCOPED_TRACE(value);
        run(std::string("v = ") + value + " sealed = g_crypt.encrypt(v)");
        EXPECT_TRUE(eval<bool>("g_crypt.decrypt(sealed) == v"));
        EXPECT_FALSE(eval<bool>("#v > 0 and sealed:find(v, 1, true) ~= nil"));
        // One changed character anywhere makes the text unreadable.
        EXPECT_EQ(eval<std::string>("g_crypt.decrypt(sealed:sub(1, 10) .. (sealed:sub(11, 11) == 'A' and 'B' or 'A') "
                                    ".. sealed:sub(12))"),
                  "");
    }
    EXPECT_EQ(eval<std::string>("g_crypt.decrypt('')"), "");
    EXPECT_EQ(eval<std::string>("g_crypt.decrypt('not base64 at all!')"), "");
    // Anything that is not text reads as the empty text.
    EXPECT_TRUE(eval<bool>("g_crypt.decrypt(g_crypt.encrypt({})) == ''"));
}

TEST_F(CryptBindingsTest, DigestsAndUuids)
{
    struct Case
    {
        const char* call;
        const char* expected;
    };
    const Case cases[] = {
        {"g_crypt.crc32('', false)", "0"},
        {"g_crypt.crc32('123456789', false)", "cbf43926"},
        {"g_crypt.crc32('123456789', true)", "CBF43926"},
        {"g_crypt.crc32('123456789')", "cbf43926"},
        {"g_crypt.crc32('\\0')", "d202ef8d"},
        {"g_crypt.sha256('abc')", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"g_crypt.sha256('')", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"g_crypt.rsaGetSize() >= 0 and 'ok'", "ok"},
        {"#g_crypt.genUUID()", "36"},
        {"tostring(g_crypt.setMachineUUID(''))", "false"},
        {"tostring(g_crypt.getMachineUUID() == g_crypt.getMachineUUID())", "true"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eval<std::string>(c.call), c.expected) << c.call;
    EXPECT_EQ(eval<std::string>("g_crypt.crc32({}, true)"), "0");
}

using StatsBindingsTest = BindingsTest;

TEST_F(StatsBindingsTest, ReportsByTypeAndThePauseSwitch)
{
    EXPECT_EQ(eval<int>("g_stats.types()"), 7);
    struct Case
    {
        const char* call;
        const char* expected;
    };
    const Case cases[] = {
        {"g_stats.get(7, 10, true)", ""},
        {"g_stats.get(-1, 10, false)", ""},
        {"g_stats.getSlow(7, 10, 0, true)", ""},
        {"type(g_stats.getWidgetsInfo(10, true))", "string"},
        {"type(g_stats.getSleepTime())", "number"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eval<std::string>(c.call), c.expected) << c.call;

    g_stats.addSleepTime(1234);
    EXPECT_GE(eval<int64_t>("g_stats.getSleepTime()"), 1234);
    run("g_stats.resetSleepTime()");
    EXPECT_EQ(eval<int64_t>("g_stats.getSleepTime()"), 0);
    run("g_stats.pause()");
    EXPECT_TRUE(g_stats.isPaused());
    run("g_stats.resume()");
    EXPECT_FALSE(g_stats.isPaused());
    run("g_stats.clear(7) g_stats.clearSlow(-3) g_stats.clearAll()");
    for (const char* statement : {"g_stats.get('x', 1, true)", "g_stats.clear({})", "g_stats.getSlow(1, 1, 'm', true)",
                                  "g_stats.getWidgetsInfo('ten', true)"})
        expectCastError(statement);
}

} // namespace

namespace {

class ProxyBindingsTest : public BindingsTest
{
protected:
    void TearDown() override
    {
        g_proxy.clear();
        g_proxy.setMaxActiveProxies(2);
        BindingsTest::TearDown();
    }
};

TEST_F(ProxyBindingsTest, LimitsAndPortsAsTheyArrive)
{
    for (const auto& [value, stored] : {std::pair{"0", 1}, std::pair{"-5", 1}, std::pair{"3", 3}}) {
        run(std::string("g_proxy.setMaxActiveProxies(") + value + ")");
        EXPECT_EQ(g_proxy.getMaxActiveProxies(), stored) << value;
    }
    // A port past 16 bits is refused with one line, not wrapped to the one its low bits name (4464).
    {
        const LogMark mark;
        run("g_proxy.addProxy('127.0.0.1', 70000, 1)");
        EXPECT_TRUE(g_proxy.getProxies().empty());
        EXPECT_EQ(mark.count(Fw::LogError, "Unable to add the proxy 127.0.0.1:70000: the port lies outside 0-65535"), 1);
    }
    run("g_proxy.addProxy('127.0.0.1', 4464, 1)");
    const auto proxies = g_proxy.getProxies();
    ASSERT_EQ(proxies.size(), 1u);
    EXPECT_NE(proxies.begin()->first.find("4464"), std::string::npos) << proxies.begin()->first;
    EXPECT_EQ(eval<int>("(function() local n = 0 for _ in pairs(g_proxy.getProxies()) do n = n + 1 end "
                        "return n end)()"),
              1);
    run("g_proxy.removeProxy('127.0.0.1', 70000)");
    EXPECT_EQ(g_proxy.getProxies().size(), 1u) << "a port past 16 bits names no proxy to remove";
    run("g_proxy.removeProxy('127.0.0.1', 4464)");
    EXPECT_TRUE(g_proxy.getProxies().empty());
    EXPECT_EQ(eval<std::string>("type(g_proxy.getPing())"), "number");
    for (const char* statement : {"g_proxy.addProxy('h', 'port', 1)", "g_proxy.addProxy('h', 1, {})",
                                  "g_proxy.setMaxActiveProxies('x')"})
        expectCastError(statement);
    EXPECT_TRUE(g_proxy.getProxies().empty());
}

} // namespace
