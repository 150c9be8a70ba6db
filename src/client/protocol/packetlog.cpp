// The parse-error file: whole records under the file's lock, its bound and limit line, and the move
// aside of a full file at a run's first record.
#include "client/protocol/packetlog.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <system_error>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/logger.h"

namespace {

// Not an errno value: what LockedFile::open reports for a name that is no regular file.
constexpr int kNotRegular = -1;

std::string errorText(int error)
{
    return error == kNotRegular ? std::string("not a regular file") : std::generic_category().message(error);
}

// The folder's file open for appending and locked against the other clients of the folder; the lock
// ends with the object.
class LockedFile
{
public:
    // The file the path names when the lock was taken: a file another client moved aside meanwhile is
    // let go and the path opened again. Empty with errno set when the file cannot be opened, and with
    // kNotRegular when the path names something other than a regular file.
    static std::optional<LockedFile> open(const std::filesystem::path& path)
    {
        for (int attempt = 0; attempt < 8; ++attempt) {
            // Without blocking: a FIFO or a device under the name would otherwise hold the logic thread
            // in open or in a write for as long as no one reads it.
            const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0644);
            if (fd < 0)
                return std::nullopt;
            LockedFile file(fd);
            struct stat opened{};
            if (fstat(fd, &opened) != 0)
                return file.fail();
            // Asked of what was opened, not of the name before: the name may change in between.
            if (!S_ISREG(opened.st_mode)) {
                errno = kNotRegular;
                return file.fail();
            }
            int locked = flock(fd, LOCK_EX);
            while (locked != 0 && errno == EINTR)
                locked = flock(fd, LOCK_EX);
            struct stat named{};
            if (locked != 0)
                return file.fail();
            if (stat(path.c_str(), &named) == 0 && named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
                return file;
        }
        errno = EAGAIN;
        return std::nullopt;
    }

    LockedFile(LockedFile&& other) noexcept : m_fd(other.m_fd) { other.m_fd = -1; }
    LockedFile& operator=(LockedFile&&) = delete;
    ~LockedFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }

    std::uintmax_t size() const
    {
        struct stat info{};
        return fstat(m_fd, &info) == 0 ? static_cast<std::uintmax_t>(info.st_size) : 0;
    }

    bool endsWith(std::string_view text) const
    {
        const std::uintmax_t length = size();
        if (length < text.size())
            return false;
        std::string tail(text.size(), '\0');
        const off_t at = static_cast<off_t>(length - text.size());
        return pread(m_fd, tail.data(), tail.size(), at) == static_cast<ssize_t>(tail.size()) && tail == text;
    }

    // False with errno set when not every byte was written; what was is taken back, so that the file
    // holds whole records only.
    bool append(std::string_view text) const
    {
        const std::uintmax_t before = size();
        while (!text.empty()) {
            const ssize_t written = ::write(m_fd, text.data(), text.size());
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                const int error = written < 0 ? errno : ENOSPC;
                // The error that stopped the record is the one to report, whatever this gives.
                [[maybe_unused]] const int untouched = ftruncate(m_fd, static_cast<off_t>(before));
                errno = error;
                return false;
            }
            text.remove_prefix(static_cast<size_t>(written));
        }
        return true;
    }

private:
    explicit LockedFile(int fd) : m_fd(fd) {}
    // Closes the file and keeps the error that made it fail.
    std::optional<LockedFile> fail()
    {
        const int error = errno;
        ::close(m_fd);
        m_fd = -1;
        errno = error;
        return std::nullopt;
    }
    int m_fd;
};

bool fits(std::uintmax_t size, std::string_view record)
{
    // Room for the limit line stays, so the file never passes the bound.
    return size + record.size() + PacketLog::kLimitLine.size() <= PacketLog::kLimit;
}

} // namespace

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

bool PacketLog::takesRecords() const { return !m_stopped || currentFile() != m_file; }

void PacketLog::stop(std::string_view why)
{
    m_stopped = true;
    g_logger.warning(why);
}

void PacketLog::record(std::string_view record)
{
    const std::filesystem::path file = currentFile();
    if (file.empty())
        return;
    if (file != m_file) {
        m_file = file;
        m_started = false;
        m_stopped = false;
    }
    if (m_stopped)
        return;
    const bool first = !m_started;
    m_started = true;

    const auto cannotWrite = [this](int error) {
        stop(fmt::format("Unable to write {}: {}; this run records no parse errors in it", kFileName, errorText(error)));
    };
    std::optional<LockedFile> out = LockedFile::open(file);
    if (!out) {
        cannotWrite(errno);
        return;
    }
    bool full = out->endsWith(kLimitLine);
    if (first && out->size() > 0 && (full || !fits(out->size(), record))) {
        // Replaces an older kept file: only the file that reached the bound last is kept. The lock
        // stays on the moved file until the fresh one is made, so no client appends to it meanwhile.
        std::error_code error;
        std::filesystem::rename(file, file.parent_path() / kPreviousFileName, error);
        if (error) {
            // Neither appended to nor removed: its records stay, and this run records nothing.
            stop(fmt::format("Unable to keep the previous {} as {}: {}; this run records no parse errors in it",
                             kFileName, kPreviousFileName, error.message()));
            return;
        }
        std::optional<LockedFile> fresh = LockedFile::open(file);
        if (!fresh) {
            cannotWrite(errno);
            return;
        }
        out.reset();
        out.emplace(std::move(*fresh));
        full = false;
    }
    if (!full && fits(out->size(), record)) {
        if (!out->append(record))
            cannotWrite(errno);
        return;
    }
    // Full now, by this record or by an earlier one of any client: the limit line is written once.
    if (!full && !out->append(kLimitLine)) {
        cannotWrite(errno);
        return;
    }
    stop(fmt::format("{} has reached its limit of {} bytes: no further parse errors are recorded in it", kFileName,
                     kLimit));
}
