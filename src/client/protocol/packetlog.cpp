// The parse-error file: rotation at a run's start, whole records, the per-run bound and its line.
#include "client/protocol/packetlog.h"

#include <fstream>
#include <system_error>

#include "core/logger.h"

PacketLog& PacketLog::forThisRun()
{
    static PacketLog log;
    return log;
}

std::filesystem::path PacketLog::currentFile()
{
    std::error_code error;
    std::filesystem::path file = std::filesystem::absolute(kFileName, error);
    return error ? std::filesystem::path() : file;
}

bool PacketLog::takesRecords() const { return !m_full || currentFile() != m_file; }

void PacketLog::startRunAt(const std::filesystem::path& file)
{
    m_file = file;
    m_written = 0;
    m_full = false;
    std::error_code error;
    if (!std::filesystem::exists(file, error))
        return;
    // Replaces an older kept file: only the run before this one is kept.
    std::filesystem::rename(file, file.parent_path() / kPreviousFileName, error);
    if (error) {
        // Neither appended to (the bound counts this run's records only) nor removed: the earlier
        // run's records stay, and this run records nothing.
        g_logger.warning("Unable to keep the previous {} as {}: {}; this run records no parse errors in it", kFileName,
                         kPreviousFileName, error.message());
        m_full = true;
    }
}

void PacketLog::record(std::string_view record)
{
    const std::filesystem::path file = currentFile();
    if (file.empty())
        return;
    if (file != m_file)
        startRunAt(file);
    if (m_full)
        return;

    std::ofstream out(file, std::ios::app | std::ios::binary);
    // Room for the limit line stays, so the file never passes the bound.
    if (m_written + record.size() + kLimitLine.size() > kLimit) {
        m_full = true;
        out << kLimitLine;
        m_written += kLimitLine.size();
        g_logger.warning("{} has reached its limit of {} bytes: no further parse errors are recorded in it", kFileName,
                         kLimit);
        return;
    }
    out << record;
    m_written += record.size();
}
