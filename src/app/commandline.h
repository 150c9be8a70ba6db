// What the program entry reads from its command line: the help options and their usage text, the
// user-directory override, and the time text of the start log.
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Pure functions of their arguments; any thread.
class CommandLine
{
public:
    static constexpr std::string_view kUserDirOption = "--user-dir=";
    static constexpr std::string_view kHelpOptions[] = {"--help", "-h", "/?"};
    // Format and buffer size of the start log's time.
    static constexpr const char* kStartTimeFormat = "%b %d %Y %H:%M:%S";
    static constexpr size_t kStartTimeBufferSize = 64;

    // True when any argument, the program path included, is exactly one of the help options.
    static bool isHelpRequested(const std::vector<std::string>& args);
    // The usage text, starting with "Usage: " and the program path.
    static std::string usageText(std::string_view programPath);
    // The text after the first "--user-dir=" option (the program path included in the scan); none
    // when there is no such option or its value is empty.
    static std::optional<std::string> userDir(const std::vector<std::string>& args);
    // The local time of `when` in kStartTimeFormat; "unknown" when it cannot be formatted.
    static std::string startTimeText(std::time_t when);
};
