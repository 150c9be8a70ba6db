// "packet.log": the parse errors of one run, each recorded whole, with a bound on what one run writes
// and the file of the run before kept beside it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

// Logic thread only. A run's first record moves the file an earlier run left to "packet.log.1"
// (replacing an older one), so every run starts a fresh file that holds only its own records.
class PacketLog
{
public:
    static constexpr std::string_view kFileName = "packet.log";
    static constexpr std::string_view kPreviousFileName = "packet.log.1";
    // What one run writes to the file at most, its limit line included.
    static constexpr std::uintmax_t kLimit = 1024 * 1024;
    static constexpr std::string_view kLimitLine =
        "[LIMIT] packet.log has reached its size limit: no further parse errors are recorded in it\n";

    // The one the dispatcher records to.
    static PacketLog& forThisRun();

    // False once the run's file is full: a caller need not build a record that would not be written.
    bool takesRecords() const;

    // Appends the record whole. The first record that no longer fits leaves the limit line instead,
    // and nothing is recorded after it for the rest of the run, however small.
    void record(std::string_view record);

private:
    // The file is "packet.log" of the current directory; a run that moves to another directory
    // starts over there, as a new run would.
    static std::filesystem::path currentFile();
    void startRunAt(const std::filesystem::path& file);

    std::filesystem::path m_file;
    std::uintmax_t m_written = 0;
    bool m_full = false;
};
