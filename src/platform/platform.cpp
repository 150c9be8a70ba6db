// The platform singleton and its name tables; the operating-system calls live in posix/.
#include "platform/platform.h"

#include <utility>

// Translates device types and operating systems to short names and back by scanning two constant
// tables, and converts file times to Unix time. Only the name getters read the device record.
Platform g_platform;

namespace {

constexpr std::pair<Platform::DeviceType, std::string_view> kDeviceNames[] = {
    { Platform::Desktop, "desktop" },
    { Platform::Mobile, "mobile" },
    { Platform::Console, "console" },
};

constexpr std::pair<Platform::OperatingSystem, std::string_view> kOsNames[] = {
    { Platform::Windows, "windows" },
    { Platform::Linux, "linux" },
    { Platform::macOS, "macos" },
    { Platform::Android, "android" },
    { Platform::iOS, "ios" },
};

template<typename T, size_t N>
std::string_view nameOf(const std::pair<T, std::string_view> (&table)[N], T value)
{
    for (const auto& [key, name] : table)
        if (key == value)
            return name;
    // Reached for values without a row, such as Browser, which therefore gets an empty name.
    return {};
}

template<typename T, size_t N>
T valueOf(const std::pair<T, std::string_view> (&table)[N], std::string_view name)
{
    for (const auto& [key, keyName] : table)
        if (keyName == name)
            return key;
    // Zero is the unknown enumerator of both enums, so a failed lookup needs no separate result.
    return static_cast<T>(0);
}

} // namespace

std::string Platform::getDeviceShortName(DeviceType type) const
{
    if (type == DeviceUnknown)
        type = m_device.type;
    return std::string(nameOf(kDeviceNames, type));
}

std::string Platform::getOsShortName(OperatingSystem os) const
{
    if (os == OsUnknown)
        os = m_device.os;
    return std::string(nameOf(kOsNames, os));
}

Platform::DeviceType Platform::getDeviceTypeByName(std::string_view shortName)
{
    return valueOf(kDeviceNames, shortName);
}

Platform::OperatingSystem Platform::getOsByName(std::string_view shortName)
{
    return valueOf(kOsNames, shortName);
}

int64_t Platform::fileTimeToUnixSeconds(int64_t fileTime)
{
    // The division drops fractions of a second before the epochs are aligned: 116444736000000000 /
    // 10000000 - 11644473600 = 0, the start of 1970. A file time of 0 gives -11644473600, not 0.
    return fileTime / kFileTimeUnitsPerSecond - kFileTimeEpochOffsetSeconds;
}
