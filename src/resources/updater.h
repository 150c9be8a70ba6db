// Keeping the client's files up to date from downloads: storing downloaded files (optionally
// LZMA-decoded), extracting downloaded archives, checksums of files, of the virtual tree and of the
// running executable, and replacing client files and the executable.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>

#include "resources/archive.h"

class ResourceManager;

// Logic thread only (every operation is called from scripts); the checksum caches have no lock.
//
// A replacement executable is written beside the others in the work directory as
// "<stem>-<seconds since 1970><extension>", with the execute permission, and only once it is
// complete (it is written under a temporary name first). Its SHA-256 is then recorded in the
// executable record, which start-up reads before it hands over to a newer executable: a candidate
// whose SHA-256 is not recorded there is never started. The running executable is never touched.
//
// The executable record ("executable.sha256") is a text file in the user directory, one line per
// executable the updater wrote, as sha256sum writes it: 64 lower-case hexadecimal digits, two blanks
// and the file's name (no directory). A later write of the same name replaces its line.
class Updater
{
public:
    static constexpr std::string_view kExecutableRecordFile = "executable.sha256";
    static constexpr size_t kSha256HexLength = 64;
    // Caps of extraction from a download.
    static constexpr ArchiveLimits kDownloadArchiveLimits{};

    using ChecksumMap = std::unordered_map<std::string, std::string>;

    explicit Updater(ResourceManager& resources) : m_resources(resources) {}
    Updater(const Updater&) = delete;
    Updater& operator=(const Updater&) = delete;

    // Where the executable record is kept; start-up sets it to the file its hand-over reads.
    // Unset, it is kExecutableRecordFile in the per-user directory (ResourceManager::getUserDir).
    void setExecutableRecordPath(std::filesystem::path record) { m_recordPath = std::move(record); }
    std::filesystem::path executableRecordPath();

    // The body of a download: "downloads/" (after the path is normalised) is dropped before the
    // lookup. None when nothing was downloaded under that name.
    std::shared_ptr<const std::string> findDownload(std::string_view path) const;

    // Stores a download as a file in the write directory (or the work directory). With `sha256` not
    // empty, bytes whose SHA-256 differs (after decoding, when `decompress` is set) are refused
    // (logged, nothing written).
    bool writeDownloadedFile(const std::string& downloadPath, const std::string& destination, bool decompress,
                             const std::string& sha256 = {});
    bool writeDownloadedFileToWorkDir(const std::string& downloadPath, const std::string& destination,
                                      bool decompress, const std::string& sha256 = {});

    // Extracts a downloaded ZIP, RAR or RAR5 archive below `destinationDir`. True when at least one
    // file was written. Entries that would leave the destination are skipped; entry and total sizes
    // are capped (kDownloadArchiveLimits).
    bool extractDownloadedArchive(const std::string& downloadPath, const std::string& destinationDir,
                                  const std::string& prefix, bool strip);
    bool extractDownloadedArchiveToWorkDir(const std::string& downloadPath, const std::string& destinationDir,
                                           const std::string& prefix, bool strip);
    bool extractDownloadedZip(const std::string& downloadPath, const std::string& destinationDir,
                              const std::string& prefix, bool strip)
    {
        return extractDownloadedArchive(downloadPath, destinationDir, prefix, strip);
    }

    // CRC-32 texts (lower-case hexadecimal without leading zeros); cached for the process's life.
    std::string fileChecksum(const std::string& path);
    ChecksumMap filesChecksums() const;
    std::string selfChecksum();
    // SHA-256 texts (64 lower-case hexadecimal digits); empty when the file cannot be read.
    std::string fileSha256(const std::string& path) const;
    std::string fileSha256InWorkDir(const std::string& path) const;

    // Writes each download of the same name into the work directory.
    void updateFiles(const std::set<std::string>& paths);
    // The same, each download checked against the SHA-256 given with its path (an empty one is not
    // checked); a mismatching download is not written.
    void updateFiles(const std::map<std::string, std::string>& pathsWithSha256);
    // Writes the downloaded executable into the work directory under a new name and records its
    // SHA-256. With `sha256` not empty, a mismatching download is refused (logged, nothing written).
    // A bad name, a missing download or a file that cannot be created end the process (fatal).
    void updateExecutable(const std::string& fileName, const std::string& sha256 = {});

    // Not supported: always empty.
    std::string createArchive(const ChecksumMap& files) const;
    ChecksumMap decompressArchive(std::string_view bytes) const;

    // Reading the executable record: the SHA-256 recorded for `fileName` (lower case), or empty.
    static std::string recordedExecutableHash(const std::filesystem::path& record, std::string_view fileName);
    // True when the candidate's SHA-256 equals the one recorded for its file name.
    static bool verifyExecutable(const std::filesystem::path& candidate, const std::filesystem::path& record);
    // Adds or replaces the line of `fileName`; the record is replaced whole, never left half written.
    static bool recordExecutableHash(const std::filesystem::path& record, std::string_view fileName,
                                     std::string_view sha256);

private:
    // The bytes of a download ready to be written: found, decoded when asked, checked when a SHA-256
    // is given. False (logged) otherwise.
    bool takeDownload(const std::string& downloadPath, bool decompress, const std::string& sha256,
                      std::string& data) const;
    bool extractDownload(const std::string& downloadPath, const std::string& destinationDir,
                         const std::string& prefix, bool strip, bool toWorkDir);
    void updateFile(const std::string& path, const std::string& sha256);

    ResourceManager& m_resources;
    std::filesystem::path m_recordPath;
    std::unordered_map<std::string, std::string> m_fileChecksums;
    std::string m_selfChecksum;
};

extern Updater g_updater;
