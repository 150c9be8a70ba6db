// g_platform from a script: the device, processes, and file times in the platform's file-time units.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "platform/tempdir.h"
#include "script/bindings/bindingstest.h"

namespace {

using PlatformBindingsTest = BindingsTest;

TEST_F(PlatformBindingsTest, DeviceAndNames)
{
    struct Case
    {
        const char* call;
        const char* expected;
    };
    const Case cases[] = {
        {"g_platform.getDevice().type", "1"},
        {"g_platform.getDevice().os", "2"},
        {"g_platform.getDeviceShortName()", "desktop"},
        {"g_platform.getDeviceShortName(1)", "desktop"},
        {"g_platform.getDeviceShortName(3)", ""},
        {"g_platform.getOsShortName()", "linux"},
        {"g_platform.getOsShortName(0)", "linux"},
        {"g_platform.getOsShortName(2.9)", "linux"},
        {"tostring(g_platform.isDesktop())", "true"},
        {"tostring(g_platform.isMobile() or g_platform.isBrowser() or g_platform.isConsole())", "false"},
        {"tostring(g_platform.getProcessId() > 0)", "true"},
        {"tostring(g_platform.killProcess('no-such-window-class'))", "false"},
        {"tostring(g_platform.isProcessRunning('no-such-window-class'))", "false"},
        {"tostring(g_platform.fileExists('/no/such/file'))", "false"},
        {"tostring(g_platform.openUrl('file:///etc/passwd'))", "false"},
        {"tostring(g_platform.openDir('/no/such/folder'))", "false"},
        {"tostring(g_platform.getTotalSystemMemory() > 0)", "true"},
        {"type(g_platform.getCPUName())", "string"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(eval<std::string>(c.call), c.expected) << c.call;
    for (const char* statement : {"g_platform.getOsShortName('x')", "g_platform.getDeviceShortName({})",
                                  "g_platform.spawnProcess('/bin/true')", "g_platform.spawnProcess('/bin/true', 'a')"})
        expectCastError(statement);
}

TEST_F(PlatformBindingsTest, SpawnedProcessGetsItsArguments)
{
    const TempDir dir;
    const std::filesystem::path out = dir / "argv.txt";
    run("ok = g_platform.spawnProcess('/bin/sh', {'-c', 'printf \"%s|\" \"$0\" \"$@\" > " + out.string() +
        "', 'first', 'two words'})");
    EXPECT_TRUE(eval<bool>("ok"));
    std::string written;
    for (int i = 0; i < 500 && written.empty(); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(out);
        std::getline(in, written);
    }
    EXPECT_EQ(written, "first|two words|");
}

TEST_F(PlatformBindingsTest, FileTimesCountFromSixteenHundredOne)
{
    const TempDir dir;
    const std::filesystem::path file = dir.write("now.txt", "x");
    const auto now = std::chrono::duration_cast<std::chrono::seconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    const int64_t expected = (now + 11'644'473'600) * 10'000'000;
    const int64_t fileTime = eval<int64_t>("g_platform.getFileModificationTime('" + file.string() + "')");
    EXPECT_NEAR(static_cast<double>(fileTime), static_cast<double>(expected), 1.5e7);
    EXPECT_EQ(eval<int64_t>("g_platform.getFileModificationTime('/no/such/file')"), 0);
}

} // namespace
