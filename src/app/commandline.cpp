// The command line of the program entry.
#include "app/commandline.h"

#include <algorithm>
#include <array>

namespace {

// Turns the start-up arguments, or a time, into what the program entry needs: whether help is
// wanted, the usage text, the user directory and a printable local time. The functions share only
// constants and do not call each other, so their order is free. The table below holds the usage
// text line by line.
constexpr std::string_view kUsageLines[] = {
    " [options]",
    "",
    "General options:",
    "  --help, -h, /?              Show this help message and exit",
    "  --user-dir=<path>           Use <path> for configs/profiles instead of the default user dir",
    "  --encrypt <password>        Encrypt assets (requires ENABLE_ENCRYPTION == 1 && ENABLE_ENCRYPTION_BUILDER == 1 build)",
    "",
    "DAT debugging:",
    "  --dump-dat-to-json=<path|ver> Dump the specified Marel DAT file or version as JSON (requires FRAMEWORK_EDITOR build)",
    "    --dump-dat-output=<path>    Write JSON to file instead of stdout",
    "    --dump-dat-compact          Emit compact (single-line) JSON",
};

} // namespace

bool CommandLine::isHelpRequested(const std::vector<std::string>& args)
{
    return std::any_of(args.begin(), args.end(), [](const std::string& arg) {
        return std::find(std::begin(kHelpOptions), std::end(kHelpOptions), arg) != std::end(kHelpOptions);
    });
}

std::string CommandLine::usageText(std::string_view programPath)
{
    std::string text = "Usage: ";
    text.append(programPath);
    // The first table line begins with a blank and so completes the opening line: for ./app it
    // reads "Usage: ./app [options]".
    for (const std::string_view line : kUsageLines)
        text.append(line).append("\n");
    return text;
}

std::optional<std::string> CommandLine::userDir(const std::vector<std::string>& args)
{
    const auto option = std::find_if(args.begin(), args.end(),
                                     [](const std::string& arg) { return arg.starts_with(kUserDirOption); });
    // Only the first match counts: an empty "--user-dir=" hides a filled one after it.
    if (option == args.end() || option->size() == kUserDirOption.size())
        return std::nullopt;
    return option->substr(kUserDirOption.size());
}

std::string CommandLine::startTimeText(std::time_t when)
{
    std::tm local{};
    std::array<char, kStartTimeBufferSize> buffer{};
    if (!localtime_r(&when, &local))
        return "unknown";
    // strftime returns 0 when the text does not fit and leaves the buffer unspecified, so the
    // length decides whether it is read.
    const size_t written = std::strftime(buffer.data(), buffer.size(), kStartTimeFormat, &local);
    return written > 0 ? std::string(buffer.data(), written) : std::string("unknown");
}
