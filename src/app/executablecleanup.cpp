// Removing superseded executables and handing over to a recorded newer one.
#include "app/executablecleanup.h"

#include <unistd.h>

#include <cctype>
#include <cstdlib>

#include "core/logger.h"
#include "platform/platform.h"
#include "resources/checksums.h"
#include "resources/updater.h"

namespace fs = std::filesystem;

namespace {

bool sameFile(const fs::path& a, const fs::path& b)
{
    std::error_code ec;
    const bool same = fs::equivalent(a, b, ec);
    return !ec && same;
}

std::string lowerCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

std::string ExecutableCleanup::nameKey(const fs::path& file)
{
    std::string stem = file.stem().string();
    stem = stem.substr(0, stem.find('-'));
    return lowerCase(std::move(stem));
}

bool ExecutableCleanup::isCandidate(const fs::path& file, std::string_view key, const fs::path& extension)
{
    std::error_code ec;
    // The entry itself, not what a link points at: a link could lead anywhere.
    if (!fs::is_regular_file(fs::symlink_status(file, ec)) || ec)
        return false;
    if (file.extension() != extension || nameKey(file) != key)
        return false;
    return ::access(file.c_str(), X_OK) == 0;
}

fs::path ExecutableCleanup::findNewest(const fs::path& running)
{
    const std::string key = nameKey(running);
    const fs::path extension = running.extension();
    std::error_code ec;
    fs::path newest = running;
    fs::file_time_type newestTime = fs::last_write_time(running, ec);
    if (ec)
        newestTime = fs::file_time_type::min();

    fs::directory_iterator entries(running.parent_path(), ec);
    if (ec)
        return {};
    for (const fs::directory_entry& entry : entries) {
        if (!isCandidate(entry.path(), key, extension))
            continue;
        const fs::file_time_type time = fs::last_write_time(entry.path(), ec);
        if (ec)
            continue;
        if (time > newestTime) {
            newest = entry.path();
            newestTime = time;
        }
    }
    return newest;
}

void ExecutableCleanup::removeSuperseded(const fs::path& running, const fs::path& newest, const fs::path& record)
{
    const std::string key = nameKey(running);
    const fs::path extension = running.extension();
    std::error_code ec;
    fs::directory_iterator entries(running.parent_path(), ec);
    if (ec)
        return;
    std::vector<fs::path> superseded;
    for (const fs::directory_entry& entry : entries) {
        const fs::path& path = entry.path();
        if (isCandidate(path, key, extension) && !sameFile(path, newest) && !sameFile(path, running) &&
            isRecordedUpdate(path, record))
            superseded.push_back(path);
    }
    for (const fs::path& path : superseded) {
        if (fs::remove(path, ec))
            g_logger.info("Removed superseded executable '{}'", path.string());
        else if (ec)
            g_logger.warning("Unable to remove superseded executable '{}': {}", path.string(), ec.message());
    }
}

std::string ExecutableCleanup::fileSha256(const fs::path& file)
{
    return stdext::fileSha256Text(file.string());
}

bool ExecutableCleanup::isRecordedUpdate(const fs::path& candidate, const fs::path& record)
{
    // The updater wrote the record, so its own reader decides what counts as listed.
    return Updater::verifyExecutable(candidate, record);
}

fs::path ExecutableCleanup::hashRecordPath(const std::optional<std::string>& userDirOverride,
                                           std::string_view compactName)
{
    if (userDirOverride) {
        std::error_code ec;
        const fs::path dir = fs::absolute(*userDirOverride, ec);
        return (ec ? fs::path(*userDirOverride) : dir) / kHashRecordFile;
    }
    // The per-user data directory as the virtual file system names it on this system.
    fs::path base;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data == '/')
        base = data;
    else if (const char* home = std::getenv("HOME"); home && *home)
        base = fs::path(home) / ".local" / "share";
    else
        return {};
    return base / compactName / kHashRecordFile;
}

bool ExecutableCleanup::run(const fs::path& running, const std::vector<std::string>& args, const fs::path& record)
{
    std::error_code ec;
    const fs::path dir = running.parent_path();
    if (dir.empty() || !fs::exists(dir, ec))
        return false;

    const fs::path newest = findNewest(running);
    if (newest.empty())
        return false;
    if (sameFile(newest, running)) {
        removeSuperseded(running, newest, record);
        return false;
    }
    if (!isRecordedUpdate(newest, record)) {
        g_logger.warning("Not starting newer executable '{}': no matching SHA-256 was recorded by the updater in '{}'",
                         newest.string(), record.string());
        return false;
    }

    removeSuperseded(running, newest, record);
    const std::vector<std::string> arguments(args.size() > 1 ? args.begin() + 1 : args.end(), args.end());
    g_logger.info("Starting newer executable '{}'", newest.string());
    g_platform.spawnProcess(newest.string(), arguments);
    return true;
}
