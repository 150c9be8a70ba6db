// "packet.log": the parse errors of the runs in one folder, each recorded whole, with a bound on the
// file and the file that reached it kept beside it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// Logic thread only. Runs append to the folder's file, and so do two clients that share a folder at
// once: each record is written under a lock of the file, its size read then, so the bound holds for
// the file, whoever wrote it. A run's first record that finds the file at its bound (ended by its
// limit line, or without room for that record) moves it to "packet.log.1", replacing an older one,
// and starts a fresh file.
class PacketLog
{
public:
    static constexpr std::string_view kFileName = "packet.log";
    static constexpr std::string_view kPreviousFileName = "packet.log.1";
    // What the file holds at most, its limit line included.
    static constexpr std::uintmax_t kLimit = 1024 * 1024;
    static constexpr std::string_view kLimitLine =
        "[LIMIT] packet.log has reached its size limit: no further parse errors are recorded in it\n";

    // The one the dispatcher records to.
    static PacketLog& forThisRun();

    // False once the file is full or cannot be written: a caller need not build a record that would
    // not be written.
    bool takesRecords() const;

    // Appends the record whole. The first record that no longer fits leaves the limit line instead,
    // and nothing is recorded after it, however small, until a later run moves the file aside.
    void record(std::string_view record);

private:
    // The file is "packet.log" of the current directory; a run that moves to another directory
    // starts over there, as a new run would.
    static std::filesystem::path currentFile();
    // Stops recording for the rest of the run, saying why once.
    void stop(std::string_view why);

    std::filesystem::path m_file;
    bool m_started = false;
    bool m_stopped = false;
};
