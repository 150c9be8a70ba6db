// Start-up housekeeping of updated executables: copies of the running executable superseded by a
// newer one are removed, and a newer copy that the updater recorded is started in place of this one.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "resources/updater.h"

// Main thread, during start-up, before any other thread exists.
//
// Safety: the running executable is never deleted; only regular (non-link) files with an execute
// permission take part; a newer copy is started only when its SHA-256 is listed in the record the
// updater keeps in the user directory; and only copies the updater wrote (their SHA-256 listed there
// under their name) are ever deleted, each removal logged. Without such a record nothing is started
// and nothing is deleted: a name key alone ("veskar-helper" beside a "veskar" in /usr/bin) says
// nothing about who wrote a file.
class ExecutableCleanup
{
public:
    // The record: one line per file the updater wrote, the SHA-256 in hexadecimal, optionally followed
    // by blanks and the file's name (as sha256sum writes it).
    static constexpr std::string_view kHashRecordFile = Updater::kExecutableRecordFile;
    static constexpr size_t kSha256HexLength = Updater::kSha256HexLength;

    // Stem cut before its first "-" and lower-cased: "Client-1.2.exe" gives "client".
    static std::string nameKey(const std::filesystem::path& file);
    // A regular, executable, non-link file with the running executable's key and extension.
    static bool isCandidate(const std::filesystem::path& file, std::string_view key,
                            const std::filesystem::path& extension);
    // The candidate beside `running` with the strictly latest modification time (ties keep the
    // running executable, then the earliest listed). Empty when the directory cannot be listed.
    static std::filesystem::path findNewest(const std::filesystem::path& running);
    // Deletes every candidate beside `running` that the record lists (isRecordedUpdate), except
    // `newest` and the running executable itself, and logs each removal; failures are logged and
    // otherwise ignored.
    static void removeSuperseded(const std::filesystem::path& running, const std::filesystem::path& newest,
                                 const std::filesystem::path& record);

    // Lower-case hexadecimal SHA-256 of a file; empty when it cannot be read.
    static std::string fileSha256(const std::filesystem::path& file);
    // True when the record's latest line for the candidate (a line naming it, or one naming no file)
    // holds the candidate's SHA-256.
    static bool isRecordedUpdate(const std::filesystem::path& candidate, const std::filesystem::path& record);
    // Where the record lives: the user directory given on the command line, or the per-user data
    // directory of the application's compact name.
    static std::filesystem::path hashRecordPath(const std::optional<std::string>& userDirOverride,
                                                std::string_view compactName);

    // The whole step. True when a newer executable was started (with this run's arguments after the
    // program path) and the program should end.
    static bool run(const std::filesystem::path& running, const std::vector<std::string>& args,
                    const std::filesystem::path& record);
};
