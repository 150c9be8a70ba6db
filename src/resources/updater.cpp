// Downloads stored as files, downloaded archives extracted, checksums, and the replacement of client
// files and of the executable.
#include "resources/updater.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <limits>
#include <sstream>
#include <vector>

#include "core/exception.h"
#include "core/logger.h"
#include "resources/checksums.h"
#include "resources/lzma.h"
#include "resources/resourcemanager.h"

Updater g_updater(g_resources);

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kDownloadsPrefix = "downloads/";
// Old lines are dropped beyond this many: only the newest executables matter to the hand-over.
constexpr size_t kMaxRecordLines = 64;
constexpr mode_t kExecutableMode = 0755;
constexpr mode_t kRecordMode = 0600;

// The virtual path under which ResourceManager answers a download of this name.
std::string downloadsPath(std::string_view name)
{
    std::string path(ResourceManager::kDownloadsDir);
    path += '/';
    path += name;
    return path;
}

std::string errnoText(int error)
{
    return std::strerror(error);
}

bool writeWhole(int fd, std::string_view data)
{
    while (!data.empty()) {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

// Writes `data` to `target` through a temporary file beside it, so that `target` is either absent,
// the old file, or the whole new one. Returns the error number of the step that failed, 0 on success.
int replaceFile(const fs::path& target, std::string_view data, mode_t mode)
{
    const fs::path temporary = target.parent_path() / ("." + target.filename().string() + ".part");
    ::unlink(temporary.c_str());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0)
        return errno;
    int error = 0;
    if (!writeWhole(fd, data) || ::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)
        error = errno ? errno : EIO;
    if (::close(fd) != 0 && !error)
        error = errno;
    if (!error && ::rename(temporary.c_str(), target.c_str()) != 0)
        error = errno;
    if (error)
        ::unlink(temporary.c_str());
    return error;
}

struct RecordLine
{
    std::string hash;
    std::string name;
};

std::vector<RecordLine> readRecord(const fs::path& record)
{
    std::vector<RecordLine> lines;
    // Read at start-up: a FIFO or a device under that name would block or never end.
    std::error_code ec;
    if (!fs::is_regular_file(record, ec))
        return lines;
    std::ifstream in(record);
    for (std::string text; std::getline(in, text);) {
        std::istringstream fields(text);
        RecordLine line;
        fields >> line.hash >> line.name;
        // sha256sum marks binary mode with a "*" before the name.
        if (line.name.starts_with('*'))
            line.name.erase(0, 1);
        if (line.hash.size() == Updater::kSha256HexLength)
            lines.push_back(std::move(line));
    }
    return lines;
}

// True without an expected digest; otherwise logs a mismatch.
bool matchesGivenSha256(std::string_view name, std::string_view data, std::string_view expected)
{
    if (expected.empty())
        return true;
    const std::string actual = stdext::sha256Text(data);
    if (stdext::sameSha256(actual, expected))
        return true;
    g_logger.error("SHA-256 of downloaded file '{}' is {}, expected {}", name, actual, expected);
    return false;
}

std::string lowerCase(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

} // namespace

// ---- downloads ----------------------------------------------------------------------------------

std::shared_ptr<const std::string> Updater::findDownload(std::string_view path) const
{
    std::string name = ResourceManager::normalizePath(path);
    if (name.size() > kDownloadsPrefix.size() - 1 && name.starts_with(kDownloadsPrefix))
        name.erase(0, kDownloadsPrefix.size());
    const std::string virtualPath = downloadsPath(name);
    if (!m_resources.fileExists(virtualPath))
        return nullptr;
    try {
        return std::make_shared<const std::string>(m_resources.readFileContents(virtualPath));
    } catch (const std::exception&) {
        return nullptr;
    }
}

bool Updater::takeDownload(const std::string& downloadPath, bool decompress, const std::string& sha256,
                           std::string& data) const
{
    const auto download = findDownload(downloadPath);
    if (!download) {
        g_logger.error("Cannot find downloaded file '{}'", downloadPath);
        return false;
    }
    data = *download;
    if (decompress) {
        std::string decoded;
        if (!stdext::decompressLzma(data, decoded))
            return false;
        data = std::move(decoded);
    }
    if (!matchesGivenSha256(downloadPath, data, sha256))
        return false;
    return data.size() <= std::numeric_limits<uint32_t>::max();
}

bool Updater::writeDownloadedFile(const std::string& downloadPath, const std::string& destination, bool decompress,
                                  const std::string& sha256)
{
    std::string data;
    if (!takeDownload(downloadPath, decompress, sha256, data))
        return false;
    return m_resources.writeFileBuffer(ResourceManager::normalizePath(destination),
                                       reinterpret_cast<const uint8_t*>(data.data()),
                                       static_cast<uint32_t>(data.size()), true);
}

bool Updater::writeDownloadedFileToWorkDir(const std::string& downloadPath, const std::string& destination,
                                           bool decompress, const std::string& sha256)
{
    std::string data;
    if (!takeDownload(downloadPath, decompress, sha256, data))
        return false;
    return m_resources.writeFileContentsToWorkDir(ResourceManager::normalizePath(destination), data);
}

// ---- archives -----------------------------------------------------------------------------------

bool Updater::extractDownloadedArchive(const std::string& downloadPath, const std::string& destinationDir,
                                       const std::string& prefix, bool strip)
{
    return extractDownload(downloadPath, destinationDir, prefix, strip, false);
}

bool Updater::extractDownloadedArchiveToWorkDir(const std::string& downloadPath, const std::string& destinationDir,
                                                const std::string& prefix, bool strip)
{
    return extractDownload(downloadPath, destinationDir, prefix, strip, true);
}

bool Updater::extractDownload(const std::string& downloadPath, const std::string& destinationDir,
                              const std::string& prefix, bool strip, bool toWorkDir)
{
    const auto download = findDownload(downloadPath);
    if (!download) {
        g_logger.error("Cannot find downloaded archive '{}'", downloadPath);
        return false;
    }
    if (download->empty()) {
        g_logger.error("Downloaded archive '{}' is empty", downloadPath);
        return false;
    }

    std::string destination = ResourceManager::normalizePath(destinationDir);
    if (!destination.empty() && !destination.ends_with('/'))
        destination += '/';

    const auto write = [&](const std::string& relativeName, const std::string& data) {
        const std::string path = destination + relativeName;
        if (toWorkDir)
            return m_resources.writeFileContentsToWorkDir(path, data);
        return m_resources.writeFileBuffer(path, reinterpret_cast<const uint8_t*>(data.data()),
                                           static_cast<uint32_t>(data.size()), true);
    };
    return ArchiveExtractor::extract(downloadPath, *download, prefix, strip, write, kDownloadArchiveLimits);
}

std::string Updater::createArchive(const ChecksumMap& /*files*/) const
{
    return {};
}

Updater::ChecksumMap Updater::decompressArchive(std::string_view /*bytes*/) const
{
    return {};
}

// ---- checksums ----------------------------------------------------------------------------------

std::string Updater::fileChecksum(const std::string& path)
{
    if (const auto cached = m_fileChecksums.find(path); cached != m_fileChecksums.end())
        return cached->second;
    // From the root of the virtual tree, whatever script is running.
    const std::string rooted = path.starts_with('/') ? path : "/" + path;
    std::string contents;
    try {
        contents = m_resources.readFileContents(rooted);
    } catch (const std::exception&) {
        return {};
    }
    std::string checksum = stdext::crc32Text(contents);
    m_fileChecksums.emplace(path, checksum);
    return checksum;
}

Updater::ChecksumMap Updater::filesChecksums() const
{
    ChecksumMap checksums;
    for (const std::string& file : m_resources.listDirectoryFiles("/", true, false, true)) {
        try {
            checksums[file] = stdext::crc32Text(m_resources.readFileContents(file));
        } catch (const std::exception&) {
            // Listed but not readable (a directory, or gone meanwhile): left out.
        }
    }
    return checksums;
}

std::string Updater::selfChecksum()
{
    if (!m_selfChecksum.empty())
        return m_selfChecksum;
    std::ifstream in(m_resources.getExecutablePath(), std::ios::binary);
    if (!in)
        return {};
    const std::string contents((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        return {};
    m_selfChecksum = stdext::crc32Text(contents);
    return m_selfChecksum;
}

std::string Updater::fileSha256(const std::string& path) const
{
    try {
        return stdext::sha256Text(m_resources.readFileContents(path));
    } catch (const std::exception& e) {
        g_logger.debug("Unable to read '{}' for SHA-256: {}", path, e.what());
        return {};
    }
}

std::string Updater::fileSha256InWorkDir(const std::string& path) const
{
    try {
        return stdext::sha256Text(m_resources.readFileContentsFromWorkDir(path));
    } catch (const std::exception& e) {
        g_logger.debug("Unable to read workdir file '{}' for SHA-256: {}", path, e.what());
        return {};
    }
}

// ---- replacing files ----------------------------------------------------------------------------

void Updater::updateFiles(const std::set<std::string>& paths)
{
    g_logger.info("Updating client, {} files", paths.size());
    for (const std::string& path : paths)
        updateFile(path, {});
}

void Updater::updateFiles(const std::map<std::string, std::string>& pathsWithSha256)
{
    g_logger.info("Updating client, {} files", pathsWithSha256.size());
    for (const auto& [path, sha256] : pathsWithSha256)
        updateFile(path, sha256);
}

void Updater::updateFile(const std::string& given, const std::string& sha256)
{
    if (given.empty())
        return;
    const std::string path = given.size() > 1 && given.starts_with('/') ? given.substr(1) : given;
    const std::string virtualPath = downloadsPath(path);
    if (!m_resources.fileExists(virtualPath)) {
        g_logger.error("Cannot find file: {} in downloads", path);
        return;
    }
    std::string data;
    try {
        data = m_resources.readFileContents(virtualPath);
    } catch (const std::exception&) {
        g_logger.error("Cannot find file: {} in downloads", path);
        return;
    }
    if (!matchesGivenSha256(path, data, sha256))
        return;
    if (!m_resources.writeFileContentsToWorkDir(path, data))
        g_logger.error("Cannot write file: {}", path);
}

void Updater::updateExecutable(const std::string& given, const std::string& sha256)
{
    if (given.size() <= 2) {
        g_logger.fatal("Invalid executable name");
        return;
    }
    const std::string name = given.starts_with('/') ? given.substr(1) : given;
    const std::string virtualPath = downloadsPath(name);
    std::string data;
    try {
        if (m_resources.fileExists(virtualPath))
            data = m_resources.readFileContents(virtualPath);
        else
            throw stdext::exception("no download");
    } catch (const std::exception&) {
        g_logger.fatal("Cannot find executable: {} in downloads", name);
        return;
    }
    const std::string hash = stdext::sha256Text(data);
    if (!sha256.empty() && !stdext::sameSha256(hash, sha256)) {
        g_logger.error("SHA-256 of downloaded executable '{}' is {}, expected {}", name, hash, sha256);
        return;
    }

    const fs::path& running = m_resources.getExecutablePath();
    const std::string newName =
        running.stem().string() + "-" + std::to_string(static_cast<int64_t>(std::time(nullptr))) +
        running.extension().string();
    g_logger.info("Updating binary file: {}", newName);

    const std::string workDir = m_resources.getWorkDir();
    if (workDir.empty()) {
        g_logger.fatal("Can't open {} for writing: {}", newName, "no work directory");
        return;
    }
    const fs::path target = fs::path(workDir) / newName;
    std::error_code ec;
    if (fs::equivalent(target, running, ec)) {
        // Never overwrite the program that is running.
        g_logger.error("Cannot write file: {}", newName);
        return;
    }
    if (const int error = replaceFile(target, data, kExecutableMode)) {
        g_logger.fatal("Can't open {} for writing: {}", newName, errnoText(error));
        return;
    }

    const fs::path record = executableRecordPath();
    if (!recordExecutableHash(record, newName, hash)) {
        // Without its record the hand-over would never start it: do not leave it lying there.
        g_logger.error("Unable to record the SHA-256 of '{}' in '{}'", newName, record.string());
        fs::remove(target, ec);
    }
}

// ---- the executable record ----------------------------------------------------------------------

fs::path Updater::executableRecordPath()
{
    if (!m_recordPath.empty())
        return m_recordPath;
    const std::string userDir = m_resources.getUserDir();
    if (userDir.empty())
        return {};
    return fs::path(userDir) / kExecutableRecordFile;
}

std::string Updater::recordedExecutableHash(const fs::path& record, std::string_view fileName)
{
    std::string found;
    for (const RecordLine& line : readRecord(record)) {
        if (line.name.empty() || line.name == fileName)
            found = lowerCase(line.hash);
    }
    return found;
}

bool Updater::verifyExecutable(const fs::path& candidate, const fs::path& record)
{
    const std::string recorded = recordedExecutableHash(record, candidate.filename().string());
    return !recorded.empty() && stdext::sameSha256(stdext::fileSha256Text(candidate.string()), recorded);
}

bool Updater::recordExecutableHash(const fs::path& record, std::string_view fileName, std::string_view sha256)
{
    if (record.empty() || sha256.size() != kSha256HexLength || fileName.empty() ||
        fileName.find_first_of("/ \t\n") != std::string_view::npos)
        return false;
    std::vector<RecordLine> lines = readRecord(record);
    std::erase_if(lines, [&](const RecordLine& line) { return line.name == fileName; });
    if (lines.size() >= kMaxRecordLines)
        lines.erase(lines.begin(), lines.end() - static_cast<std::ptrdiff_t>(kMaxRecordLines - 1));
    lines.push_back({lowerCase(std::string(sha256)), std::string(fileName)});

    std::string text;
    for (const RecordLine& line : lines) {
        text += line.hash;
        if (!line.name.empty()) {
            text += "  ";
            text += line.name;
        }
        text += '\n';
    }
    std::error_code ec;
    fs::create_directories(record.parent_path(), ec);
    return replaceFile(record, text, kRecordMode) == 0;
}
