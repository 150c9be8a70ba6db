// Linux implementation of the platform services: processes through posix_spawn, files through POSIX
// calls, machine facts from /proc and sysinfo, desktop opening through one opener program.
#include "platform/platform.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>

#include <fmt/format.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/sysinfo.h>
#include <sys/types.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/eventdispatcher.h"

// Starts programs, finds and kills processes by name, and answers questions about files and the
// machine. Every program start, whether a plain spawn or the opening of an address or folder, ends
// in spawnDetached, which hands the new child to a waiting thread. Process lookups scan /proc
// afresh on each call, so an answer may be stale by the time it is used. Failures come back as
// false, zero, an empty string or a fallback value, and the filesystem calls take an error code
// instead of throwing.
extern char** environ;

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kHttp = "http://";
constexpr std::string_view kHttps = "https://";
constexpr std::string_view kSchemeSeparator = "://";
constexpr int kFirstInheritedFd = 3;
// Signals whose disposition the client changes (or that a parent may have set to ignored), put back
// to their defaults for every program it starts.
constexpr int kDefaultedSignals[] = { SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD, SIGQUIT };

// Collects the child when it ends so it never lingers as a zombie.
void reapLater(pid_t pid)
{
    // One blocked thread per child. It waits for this pid alone, so it can't take the exit status
    // of another child, and pid is captured by value because the thread outlives this call.
    std::thread([pid] {
        int status = 0;
        // A signal may interrupt the wait before the child has ended, so EINTR retries; any other
        // error ends the thread.
        while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
}

// Starts `program` with `args` as its arguments, each handed over as it stands: no shell, no
// quoting. The child gets no descriptor above stderr, an empty signal mask and default handlers.
bool spawnDetached(const std::string& program, const std::vector<std::string>& args, bool searchPath)
{
    if (program.empty())
        return false;

    std::vector<std::string> storage;
    storage.reserve(args.size() + 1);
    storage.push_back(program);
    storage.insert(storage.end(), args.begin(), args.end());
    std::vector<char*> argv;
    argv.reserve(storage.size() + 1);
    // The pointers lead into the strings of storage, so the loop must go by reference and storage
    // must stay unchanged until the spawn. The program itself is argv[0], and the null added below
    // ends the list.
    for (auto& arg : storage)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    if (posix_spawnattr_init(&attr) != 0) {
        posix_spawn_file_actions_destroy(&actions);
        return false;
    }
    posix_spawn_file_actions_addclosefrom_np(&actions, kFirstInheritedFd);
    sigset_t mask;
    sigemptyset(&mask);
    posix_spawnattr_setsigmask(&attr, &mask);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (const int sig : kDefaultedSignals)
        sigaddset(&defaults, sig);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    // Without these flags the mask and the default set above would be ignored. Both matter because
    // a blocked or ignored signal stays so across exec: a child would otherwise inherit the
    // ignored SIGPIPE.
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    // The spawn functions return the error number rather than setting errno. Success means only
    // that the child was started, not that it did its work.
    const int rc = searchPath ? posix_spawnp(&pid, program.c_str(), &actions, &attr, argv.data(), environ)
                              : posix_spawn(&pid, program.c_str(), &actions, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    reapLater(pid);
    return true;
}

// The prefix must already be lower case, since only text is folded. Folding covers ASCII letters
// and does not depend on the locale.
bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        const char c = text[i];
        const char lower = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != prefix[i])
            return false;
    }
    return true;
}

bool hasControlCharacters(std::string_view text)
{
    for (const char c : text) {
        // Where char is signed, a byte such as 0xE9 would be negative and pass for a control
        // character; as unsigned it is 233 and is accepted.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f)
            return true;
    }
    return false;
}

// A web address with something after its scheme and nothing a desktop handler could misread.
bool isWebAddress(std::string_view url)
{
    const bool web = (startsWithNoCase(url, kHttp) && url.size() > kHttp.size()) ||
                     (startsWithNoCase(url, kHttps) && url.size() > kHttps.size());
    return web && !hasControlCharacters(url);
}

// Reads to the end of the stream instead of asking for the size, because files in /proc report a
// size of 0. A file that can't be opened gives an empty string.
std::string readWholeFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

std::string_view trimmed(std::string_view text)
{
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos)
        return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    // For " a b\n" first is 1 and last is 3, so 3 characters remain. The result is a view into
    // text and must not outlive it.
    return text.substr(first, last - first + 1);
}

// Command name and file name of the first argument of a live process.
struct ProcessNames
{
    std::string command;
    std::string firstArgument;
};

// None for processes that ended (zombies, dead) or vanished meanwhile.
std::optional<ProcessNames> readProcessNames(const fs::path& procDir)
{
    const std::string stat = readWholeFile((procDir / "stat").c_str());
    // The command name may itself hold spaces and parentheses, so it runs from the first '(' to
    // the last ')'. In "7 (sh) S 1" these are at 2 and 5, and the state letter is at 5 + 2 = 7. A
    // process that vanished reads as empty text and fails the check below.
    const auto open = stat.find('(');
    const auto close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open || close + 2 >= stat.size())
        return std::nullopt;
    const char state = stat[close + 2];
    if (state == 'Z' || state == 'X' || state == 'x')
        return std::nullopt;

    ProcessNames names;
    names.command = stat.substr(open + 1, close - open - 1);
    // Arguments are separated by NUL bytes, so the first ends at the first NUL. Its file name also
    // finds programs whose command name the kernel has cut to 15 characters.
    const std::string cmdline = readWholeFile((procDir / "cmdline").c_str());
    const std::string argv0 = cmdline.substr(0, cmdline.find('\0'));
    names.firstArgument = fs::path(argv0).filename().string();
    return names;
}

// Process ids whose command name or first argument's file name equals `name`, in /proc order.
std::vector<pid_t> findProcesses(std::string_view name)
{
    std::vector<pid_t> found;
    if (name.empty())
        return found;
    std::error_code ec;
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        // Only entries made of digits alone are processes; /proc also holds names such as "self"
        // and "meminfo".
        const std::string entry = it->path().filename().string();
        if (entry.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const auto names = readProcessNames(it->path());
        if (names && (names->command == name || names->firstArgument == name))
            found.push_back(static_cast<pid_t>(std::strtol(entry.c_str(), nullptr, 10)));
    }
    return found;
}

} // namespace

bool Platform::spawnProcess(std::string process, const std::vector<std::string>& args)
{
    // No PATH search here, unlike the desktop opener: process must be a path to the executable.
    return spawnDetached(process, args, false);
}

int Platform::getProcessId() const
{
    return static_cast<int>(::getpid());
}

bool Platform::isProcessRunning(std::string_view name) const
{
    return !findProcesses(name).empty();
}

bool Platform::killProcess(std::string_view name)
{
    const pid_t self = ::getpid();
    // Only the first match other than this process is signalled, and the result is that of this
    // one kill. False also means that there was no such match.
    for (const pid_t pid : findProcesses(name))
        if (pid != self)
            return ::kill(pid, SIGKILL) == 0;
    return false;
}

std::string Platform::getTempPath() const
{
    const char* tmp = std::getenv("TMPDIR");
    std::string path = (tmp && *tmp) ? tmp : "/tmp";
    if (path.back() != '/')
        path += '/';
    return path;
}

std::string Platform::getCurrentDir() const
{
    std::error_code ec;
    std::string dir = fs::current_path(ec).generic_string();
    // When the directory can't be read dir is empty and "/" is returned, so the result ends in a
    // slash in every case.
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

bool Platform::fileExists(std::string file) const
{
    struct stat st{};
    return ::stat(file.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

bool Platform::copyFile(std::string from, std::string to)
{
    std::error_code ec;
    // Two paths may name one file through a link, and overwriting it with itself must not be
    // tried. A target that doesn't exist yet counts as different, and copy_file resets ec.
    if (fs::equivalent(from, to, ec))
        return false;
    return fs::copy_file(from, to, fs::copy_options::overwrite_existing, ec) && !ec;
}

bool Platform::removeFile(std::string file)
{
    return ::unlink(file.c_str()) == 0;
}

int64_t Platform::getFileModificationTime(std::string file) const
{
    struct stat st{};
    if (::stat(file.c_str(), &st) != 0)
        return 0;
    constexpr int64_t kNanosPerUnit = 100;
    // Counts units of 100 ns from an epoch shifted by the offset constant; 250 ns add 2 units, the
    // rest is dropped. 0 is reserved for a file that can't be examined.
    return (static_cast<int64_t>(st.st_mtim.tv_sec) + kFileTimeEpochOffsetSeconds) * kFileTimeUnitsPerSecond +
           static_cast<int64_t>(st.st_mtim.tv_nsec) / kNanosPerUnit;
}

bool Platform::openUrl(std::string url, bool now)
{
    // A bare host name gets the http scheme. An address that brings another scheme is left as it
    // is and then refused by isWebAddress.
    if (url.find(kSchemeSeparator) == std::string::npos)
        url.insert(0, kHttp);
    if (!isWebAddress(url))
        return false;
    return openWithDesktop(url, now);
}

bool Platform::openDir(std::string path, bool now)
{
    std::error_code ec;
    if (path.empty() || !fs::is_directory(path, ec))
        return false;
    // An absolute path can never be taken for an option of the opener.
    const fs::path absolute = fs::absolute(path, ec);
    if (ec)
        return false;
    return openWithDesktop(absolute.lexically_normal().string(), now);
}

bool Platform::openWithDesktop(const std::string& target, bool now)
{
    if (now)
        return spawnDetached(m_opener, { target }, true);
    // The event runs after this call has returned, so it holds its own copies of the opener and
    // target. The true below says only that the start was scheduled.
    g_dispatcher.scheduleEvent([opener = m_opener, target] { spawnDetached(opener, { target }, true); },
                               kDeferredOpenDelayMs);
    return true;
}

std::string Platform::getCPUName() const
{
    std::ifstream in("/proc/cpuinfo");
    constexpr std::string_view kModelName = "model name";
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, kModelName.size(), kModelName) != 0)
            continue;
        const auto colon = line.find(':');
        if (colon != std::string::npos)
            return std::string(trimmed(std::string_view(line).substr(colon + 1)));
    }
    return {};
}

double Platform::getTotalSystemMemory() const
{
    struct sysinfo info{};
    if (::sysinfo(&info) != 0)
        return 0;
    // totalram counts blocks of mem_unit bytes, so the product is in bytes.
    return static_cast<double>(info.totalram) * static_cast<double>(info.mem_unit);
}

double Platform::getMemoryUsage() const
{
    std::ifstream in("/proc/self/statm");
    uint64_t totalPages = 0;
    uint64_t residentPages = 0;
    if (!(in >> totalPages >> residentPages))
        return 0;
    // The second field of statm is the resident set in pages: 2560 pages of 4096 bytes give
    // 10485760 bytes.
    return static_cast<double>(residentPages) * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

std::string Platform::getOSName() const
{
    std::string name = "Linux";
    std::ifstream in("/etc/os-release");
    constexpr std::string_view kPrettyName = "PRETTY_NAME=";
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, kPrettyName.size(), kPrettyName) != 0)
            continue;
        std::string_view value = trimmed(std::string_view(line).substr(kPrettyName.size()));
        // Strips one pair of matching quotes. The size check keeps a lone quote character from
        // counting as both ends.
        if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
            value = value.substr(1, value.size() - 2);
        if (!value.empty())
            name = value;
        break;
    }
    struct utsname uts{};
    if (::uname(&uts) == 0) {
        // "x86_64" and "aarch64" contain "64", "i686" does not. The machine name is the kernel's,
        // so this isn't the width of the program itself.
        const bool wide = std::string_view(uts.machine).find("64") != std::string_view::npos;
        name += fmt::format(" ({} {}, {}-bit)", uts.sysname, uts.release, wide ? 64 : 32);
    }
    return name;
}
