// Small operating-system services for the rest of the client and for scripts: the device the client
// runs as, other processes, files outside the virtual file system, desktop opening and machine facts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Owned by no thread in particular: every call works directly on the calling thread and keeps no
// state apart from the device record, which start-up writes before other threads run. Deferred
// opening runs on the logic thread when g_dispatcher is polled.
class Platform
{
public:
    enum DeviceType : int32_t
    {
        DeviceUnknown = 0,
        Desktop = 1,
        Mobile = 2,
        Browser = 3,
        Console = 4
    };

    enum OperatingSystem : int32_t
    {
        OsUnknown = 0,
        Windows = 1,
        Linux = 2,
        macOS = 3,
        Android = 4,
        iOS = 5
    };

    struct Device
    {
        DeviceType type = DeviceUnknown;
        OperatingSystem os = OsUnknown;
    };

    // Program that hands addresses and folders to the desktop.
    static constexpr std::string_view kDefaultOpener = "xdg-open";
    // Delay before a deferred openUrl or openDir runs.
    static constexpr int kDeferredOpenDelayMs = 50;
    // File times count 100-nanosecond units from 1601-01-01 UTC.
    static constexpr int64_t kFileTimeUnitsPerSecond = 10'000'000;
    // Seconds from 1601-01-01 to 1970-01-01.
    static constexpr int64_t kFileTimeEpochOffsetSeconds = 11'644'473'600;

    void setDevice(Device device) { m_device = device; }
    Device getDevice() const { return m_device; }

    // Short names; 0 means the current device type or operating system, "" a value without one.
    std::string getDeviceShortName(DeviceType type = DeviceUnknown) const;
    std::string getOsShortName(OperatingSystem os = OsUnknown) const;
    // Exact, case-sensitive lookups; 0 for a name not in the table.
    static DeviceType getDeviceTypeByName(std::string_view shortName);
    static OperatingSystem getOsByName(std::string_view shortName);

    bool isDesktop() const { return m_device.type == Desktop; }
    bool isMobile() const { return m_device.type == Mobile; }
    bool isBrowser() const { return m_device.type == Browser; }
    bool isConsole() const { return m_device.type == Console; }

    // Starts the program at `process` with each argument passed as it stands (no shell involved).
    // True when the program was started.
    bool spawnProcess(std::string process, const std::vector<std::string>& args);
    int getProcessId() const;
    // A process counts when its command name or the file name of its first argument equals `name`;
    // processes that have ended but were not yet collected do not count.
    bool isProcessRunning(std::string_view name) const;
    // Ends the first other process (never this one) that isProcessRunning would find.
    bool killProcess(std::string_view name);

    // Ends with "/".
    std::string getTempPath() const;
    // Ends with "/".
    std::string getCurrentDir() const;

    // True for an existing entry that is not a directory.
    bool fileExists(std::string file) const;
    // Overwrites the destination; never copies a file onto itself.
    bool copyFile(std::string from, std::string to);
    bool removeFile(std::string file);
    // Last modification as a file time (see kFileTimeUnitsPerSecond); 0 when the file cannot be examined.
    int64_t getFileModificationTime(std::string file) const;
    static int64_t fileTimeToUnixSeconds(int64_t fileTime);

    // Only http:// and https:// addresses are opened; an address without any scheme gets "http://".
    // Deferred (now = false) the call runs on g_dispatcher later and the result is true at once.
    bool openUrl(std::string url, bool now = false);
    // Only an existing directory is opened.
    bool openDir(std::string path, bool now = false);

    std::string getCPUName() const;
    double getTotalSystemMemory() const;
    double getMemoryUsage() const;
    std::string getOSName() const;

    // The program that openUrl and openDir hand their one argument to (kDefaultOpener by default).
    void setOpener(std::string program) { m_opener = std::move(program); }
    const std::string& getOpener() const { return m_opener; }

private:
    bool openWithDesktop(const std::string& target, bool now);

    Device m_device{ Desktop, Linux };
    std::string m_opener{ kDefaultOpener };
};

extern Platform g_platform;
