// PacketRecorder: the record file is written through a plain descriptor created user-only, buffered in
// memory and written out when the buffer grows large and at destruction.
#include "net/packetrecorder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include <fmt/format.h>

#include "core/clock.h"

namespace {

constexpr size_t kFlushThreshold = 64 * 1024;
constexpr mode_t kRecordsDirMode = 0700;
constexpr mode_t kRecordFileMode = 0600;
constexpr char kHexDigits[] = "0123456789abcdef";

} // namespace

bool PacketRecorder::isValidFileName(std::string_view file)
{
    if (file.empty() || file == "." || file.find("..") != std::string_view::npos)
        return false;
    for (const char c : file) {
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20)
            return false;
    }
    return true;
}

int PacketRecorder::openRecordFile(std::string_view file, int flags, unsigned mode)
{
    if (!isValidFileName(file))
        return -1;
    const std::string dir(kRecordsDir);
    const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0)
        return -1;
    // Non-blocking, so that a FIFO placed under the name cannot hold the open; dropped again below.
    const int fd = ::openat(dirFd, std::string(file).c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                            static_cast<mode_t>(mode));
    ::close(dirFd);
    if (fd < 0)
        return -1;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

PacketRecorder::PacketRecorder(std::string_view file) : m_startTime(g_clock.millis())
{
    if (!isValidFileName(file))
        return;
    ::mkdir(std::string(kRecordsDir).c_str(), kRecordsDirMode);
    m_fd = openRecordFile(file, O_WRONLY | O_CREAT | O_TRUNC, kRecordFileMode);
    // A file that existed before keeps its old mode through O_CREAT; the record is for the user alone.
    if (m_fd >= 0)
        ::fchmod(m_fd, kRecordFileMode);
}

PacketRecorder::~PacketRecorder()
{
    flush();
    if (m_fd >= 0)
        ::close(m_fd);
}

void PacketRecorder::addOutputPacket(const uint8_t* body, size_t size, bool raw)
{
    // The first framed message of a session is the login packet, wherever it comes.
    const bool isLoginPacket = !raw && m_loginPacketPending;
    if (isLoginPacket)
        m_loginPacketPending = false;

    if (m_skipNextSentMessage) {
        m_skipNextSentMessage = false;
        return;
    }
    writeLine('>', body, size, isLoginPacket);
}

void PacketRecorder::addInputPacket(const uint8_t* body, size_t size) { writeLine('<', body, size, false); }

void PacketRecorder::writeLine(char direction, const uint8_t* body, size_t size, bool redact)
{
    if (m_fd < 0)
        return;
    m_buffer += direction;
    m_buffer += ' ';
    fmt::format_to(std::back_inserter(m_buffer), "{} ", g_clock.millis() - m_startTime);
    for (size_t i = 0; i < size; ++i) {
        // A redacted line keeps the opcode so the session still reads as a login.
        const uint8_t byte = (redact && i > 0) ? 0 : body[i];
        m_buffer += kHexDigits[byte >> 4];
        m_buffer += kHexDigits[byte & 0x0F];
    }
    m_buffer += '\n';
    if (m_buffer.size() >= kFlushThreshold)
        flush();
}

void PacketRecorder::flush()
{
    if (m_fd < 0) {
        m_buffer.clear();
        return;
    }
    size_t written = 0;
    while (written < m_buffer.size()) {
        const ssize_t n = ::write(m_fd, m_buffer.data() + written, m_buffer.size() - written);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        written += static_cast<size_t>(n);
    }
    m_buffer.clear();
}
