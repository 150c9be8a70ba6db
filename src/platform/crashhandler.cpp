// The fatal-signal handler behind the crash report, and the few helpers it may call from a signal
// context: fixed buffers, hand-written number formatting and write(2).
#include "platform/crashhandler.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <sys/auxv.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string_view>

#include "core/threadpool.h"

namespace {

constexpr std::array kFatalSignals{SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr size_t kMaxFrames = 128;
constexpr size_t kReportCapacity = 128 * 1024;
constexpr size_t kMaxSymbolLength = 254;
constexpr size_t kDemangleCapacity = 4096;
constexpr size_t kAltStackSize = 256 * 1024;
constexpr size_t kPathCapacity = 4096;
// A segmentation fault this close to the stack pointer is a write into the stack's guard page.
constexpr uintptr_t kStackOverflowReach = 64 * 1024;
constexpr int kAnyCode = INT32_MIN;

// What the report calls each fault: the names and codes by which the client's crash reports have
// always told faults apart, keyed here by signal and signal code.
struct FaultName
{
    int signal;
    int code;
    uint32_t exceptionCode;
    std::string_view name;
};

constexpr uint32_t kStackOverflowCode = 0xC00000FD;
constexpr std::string_view kStackOverflowName = "Stack overflow";
constexpr std::string_view kUnknownFaultName = "Unknown exception";

constexpr FaultName kFaultNames[] = {
    {SIGSEGV, kAnyCode, 0xC0000005, "Access violation"},
    {SIGBUS, BUS_ADRALN, 0x80000002, "Datatype misalignment"},
    {SIGBUS, kAnyCode, 0xC0000006, "In page error"},
    {SIGILL, ILL_PRVOPC, 0xC0000096, "Privileged instruction"},
    {SIGILL, ILL_PRVREG, 0xC0000096, "Privileged instruction"},
    {SIGILL, kAnyCode, 0xC000001D, "Illegal instruction"},
    {SIGFPE, FPE_INTDIV, 0xC0000094, "Integer divide by zero"},
    {SIGFPE, FPE_INTOVF, 0xC0000095, "Integer overflow"},
    {SIGFPE, FPE_FLTDIV, 0xC000008E, "Float divide by zero"},
    {SIGFPE, FPE_FLTOVF, 0xC0000091, "Float overflow"},
    {SIGFPE, FPE_FLTUND, 0xC0000093, "Float underflow"},
    {SIGFPE, FPE_FLTRES, 0xC000008F, "Float inexact result"},
    {SIGFPE, FPE_FLTINV, 0xC0000090, "Float invalid operation"},
    {SIGFPE, FPE_FLTSUB, 0xC000008C, "Array bounds exceeded"},
};

constexpr std::string_view kMonthNames[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                            "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// A fixed-capacity text; appending past the end drops what does not fit.
class ReportBuffer
{
public:
    ReportBuffer(char* data, size_t capacity) : m_data(data), m_capacity(capacity) {}

    void append(std::string_view text)
    {
        const size_t room = m_capacity - m_size;
        const size_t count = std::min(room, text.size());
        std::memcpy(m_data + m_size, text.data(), count);
        m_size += count;
    }
    void appendChar(char c) { append(std::string_view(&c, 1)); }
    void appendDecimal(uint64_t value, int minDigits = 1)
    {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value != 0);
        while (count < minDigits)
            digits[count++] = '0';
        while (count > 0)
            appendChar(digits[--count]);
    }
    void appendHex(uint64_t value, int minDigits, bool upper)
    {
        const char* alphabet = upper ? "0123456789ABCDEF" : "0123456789abcdef";
        char digits[16];
        int count = 0;
        do {
            digits[count++] = alphabet[value & 0xF];
            value >>= 4;
        } while (value != 0);
        while (count < minDigits)
            digits[count++] = '0';
        while (count > 0)
            appendChar(digits[--count]);
    }

    std::string_view view() const { return {m_data, m_size}; }
    void clear() { m_size = 0; }

private:
    char* m_data;
    size_t m_capacity;
    size_t m_size = 0;
};

// The running executable's own symbol table, mapped at installation, so that functions that are not
// exported (static functions, everything of a program linked without -rdynamic) still get names.
struct ExecutableSymbols
{
    void* mapping = nullptr;
    size_t mappingSize = 0;
    const char* symbols = nullptr;
    size_t symbolCount = 0;
    const char* strings = nullptr;
    size_t stringsSize = 0;
    // Symbol values are relative to the load address for position-independent executables.
    uintptr_t loadBias = 0;
    bool relative = false;
    // Where dladdr says the executable starts: the mark of an address inside it.
    uintptr_t moduleBase = 0;
};

// Everything the handler touches, prepared by install().
struct HandlerState
{
    char header[8192];
    size_t headerSize = 0;
    char report[kReportCapacity];
    char line[kPathCapacity + 512];
    char directory[kPathCapacity];
    char path[kPathCapacity + 32];
    char executablePath[kPathCapacity];
    void* frames[kMaxFrames];
    char* demangled = nullptr;
    size_t demangledCapacity = 0;
    long utcOffsetSeconds = 0;
    ExecutableSymbols executable;
    struct sigaction previous[kFatalSignals.size()];
};

HandlerState g_state;
std::atomic<bool> g_installed{false};
// The thread that is writing a report (0: none); a fault of that same thread inside the handler
// must not loop back into it.
std::atomic<long> g_reportingThread{0};

// True when the whole text was written.
bool writeAll(int fd, std::string_view text)
{
    while (!text.empty()) {
        const ssize_t written = ::write(fd, text.data(), text.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        text.remove_prefix(static_cast<size_t>(written));
    }
    return true;
}

long currentThreadId()
{
    return static_cast<long>(::syscall(SYS_gettid));
}

// ---- preparation (normal context) -------------------------------------------------------------

void prepareHeader(const CrashReportIdentity& identity)
{
    ReportBuffer header(g_state.header, sizeof(g_state.header));
    const auto field = [&](std::string_view label, std::string_view value) {
        header.append(label);
        header.append(value);
        header.appendChar('\n');
    };
    header.append("== application crashed\n");
    field("app name: ", identity.name);
    field("app version: ", identity.version);
    header.append("build compiler: ");
    header.append(identity.buildCompiler);
    header.append(" - ");
    field("", identity.buildArch);
    field("build date: ", identity.buildDate);
    field("build type: ", identity.buildType);
    header.append("build revision: ");
    header.append(identity.buildRevision);
    header.append(" (");
    header.append(identity.buildCommit);
    header.append(")\n");
    g_state.headerSize = header.view().size();
}

int findMainProgram(dl_phdr_info* info, size_t /*size*/, void* data)
{
    // The first object listed is the program itself.
    *static_cast<uintptr_t*>(data) = info->dlpi_addr;
    return 1;
}

bool mapExecutableSymbols(ExecutableSymbols& out)
{
    const int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info;
    const bool sized = ::fstat(fd, &info) == 0 && info.st_size > static_cast<off_t>(sizeof(Elf64_Ehdr));
    void* mapping = sized ? ::mmap(nullptr, static_cast<size_t>(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0)
                          : MAP_FAILED;
    ::close(fd);
    if (mapping == MAP_FAILED)
        return false;
    const size_t size = static_cast<size_t>(info.st_size);
    const char* base = static_cast<const char*>(mapping);
    const auto release = [&] {
        ::munmap(mapping, size);
        return false;
    };

    Elf64_Ehdr elf;
    std::memcpy(&elf, base, sizeof(elf));
    if (std::memcmp(elf.e_ident, ELFMAG, SELFMAG) != 0 || elf.e_ident[EI_CLASS] != ELFCLASS64 ||
        elf.e_shentsize != sizeof(Elf64_Shdr) || elf.e_shoff > size ||
        elf.e_shnum > (size - elf.e_shoff) / sizeof(Elf64_Shdr))
        return release();

    const auto section = [&](size_t index) {
        Elf64_Shdr header;
        std::memcpy(&header, base + elf.e_shoff + index * sizeof(Elf64_Shdr), sizeof(header));
        return header;
    };
    const auto inFile = [&](const Elf64_Shdr& s) { return s.sh_offset <= size && s.sh_size <= size - s.sh_offset; };
    for (size_t i = 0; i < elf.e_shnum; ++i) {
        const Elf64_Shdr symtab = section(i);
        if (symtab.sh_type != SHT_SYMTAB || symtab.sh_entsize != sizeof(Elf64_Sym) || !inFile(symtab) ||
            symtab.sh_link >= elf.e_shnum)
            continue;
        const Elf64_Shdr strtab = section(symtab.sh_link);
        if (strtab.sh_type != SHT_STRTAB || !inFile(strtab))
            continue;
        out.mapping = mapping;
        out.mappingSize = size;
        out.symbols = base + symtab.sh_offset;
        out.symbolCount = symtab.sh_size / sizeof(Elf64_Sym);
        out.strings = base + strtab.sh_offset;
        out.stringsSize = strtab.sh_size;
        out.relative = elf.e_type == ET_DYN;
        dl_iterate_phdr(findMainProgram, &out.loadBias);
        Dl_info entry{};
        if (dladdr(reinterpret_cast<void*>(getauxval(AT_ENTRY)), &entry) != 0)
            out.moduleBase = reinterpret_cast<uintptr_t>(entry.dli_fbase);
        return true;
    }
    return release();
}

void prepareBuffers()
{
    // The first backtrace loads the unwinder; that must not happen inside the handler.
    void* warmUp[2];
    backtrace(warmUp, 2);

    if (!g_state.demangled) {
        g_state.demangled = static_cast<char*>(std::malloc(kDemangleCapacity));
        g_state.demangledCapacity = g_state.demangled ? kDemangleCapacity : 0;
    }

    const ssize_t length = ::readlink("/proc/self/exe", g_state.executablePath, sizeof(g_state.executablePath) - 1);
    g_state.executablePath[length > 0 ? length : 0] = '\0';

    if (!g_state.executable.mapping)
        mapExecutableSymbols(g_state.executable);

    // Local time inside the handler uses the offset from now: the time-zone functions take locks.
    const time_t now = std::time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local))
        g_state.utcOffsetSeconds = local.tm_gmtoff;
}

// ---- alternate signal stacks -------------------------------------------------------------------

struct AltStack
{
    void* memory = nullptr;
    stack_t previous{};

    bool isCurrent() const
    {
        stack_t current;
        return memory && ::sigaltstack(nullptr, &current) == 0 && current.ss_sp == memory &&
               !(current.ss_flags & SS_DISABLE);
    }

    void prepare()
    {
        if (memory)
            return;
        void* mapped = ::mmap(nullptr, kAltStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            return;
        stack_t stack{};
        stack.ss_sp = mapped;
        stack.ss_size = kAltStackSize;
        if (::sigaltstack(&stack, &previous) != 0) {
            ::munmap(mapped, kAltStackSize);
            return;
        }
        memory = mapped;
    }

    void release()
    {
        if (!memory)
            return;
        // Another owner (a sanitizer's thread teardown, say) may have replaced or freed it already.
        if (isCurrent()) {
            const bool hadPrevious = previous.ss_sp && !(previous.ss_flags & SS_DISABLE);
            stack_t restore{};
            restore.ss_flags = SS_DISABLE;
            ::sigaltstack(hadPrevious ? &previous : &restore, nullptr);
            ::munmap(memory, kAltStackSize);
        }
        memory = nullptr;
    }

    ~AltStack() { release(); }
};

thread_local AltStack t_altStack;

// ---- the report (signal context) ---------------------------------------------------------------

const FaultName* findFaultName(int signal, int code)
{
    for (const FaultName& entry : kFaultNames) {
        if (entry.signal == signal && (entry.code == kAnyCode || entry.code == code))
            return &entry;
    }
    return nullptr;
}

void appendCrashDate(ReportBuffer& out)
{
    const int64_t local = static_cast<int64_t>(std::time(nullptr)) + g_state.utcOffsetSeconds;
    int64_t days = local / 86400;
    int64_t seconds = local % 86400;
    if (seconds < 0) {
        seconds += 86400;
        --days;
    }
    // Civil date from days since 1970-01-01 (proleptic Gregorian calendar).
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t dayOfEra = z - era * 146097;
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int64_t day = dayOfYear - (153 * shiftedMonth + 2) / 5 + 1;
    const int64_t month = shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9;
    const int64_t year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);

    out.append(kMonthNames[month - 1]);
    out.appendChar(' ');
    out.appendDecimal(static_cast<uint64_t>(day), 2);
    out.appendChar(' ');
    out.appendDecimal(static_cast<uint64_t>(year));
    out.appendChar(' ');
    out.appendDecimal(static_cast<uint64_t>(seconds / 3600), 2);
    out.appendChar(':');
    out.appendDecimal(static_cast<uint64_t>(seconds / 60 % 60), 2);
    out.appendChar(':');
    out.appendDecimal(static_cast<uint64_t>(seconds % 60), 2);
}

// Name and start of the executable's own function that holds `address`.
bool lookupExecutableSymbol(uintptr_t address, const char*& name, uintptr_t& start)
{
    const ExecutableSymbols& exe = g_state.executable;
    if (!exe.symbols)
        return false;
    const uintptr_t offset = exe.relative ? address - exe.loadBias : address;
    for (size_t i = 0; i < exe.symbolCount; ++i) {
        Elf64_Sym symbol;
        std::memcpy(&symbol, exe.symbols + i * sizeof(Elf64_Sym), sizeof(symbol));
        if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_value == 0 || symbol.st_name >= exe.stringsSize)
            continue;
        if (offset < symbol.st_value || offset - symbol.st_value >= std::max<uint64_t>(symbol.st_size, 1))
            continue;
        name = exe.strings + symbol.st_name;
        start = exe.relative ? symbol.st_value + exe.loadBias : symbol.st_value;
        return true;
    }
    return false;
}

std::string_view readableName(const char* symbol)
{
    if (std::strncmp(symbol, "_Z", 2) == 0 && g_state.demangled) {
        int status = -1;
        size_t capacity = g_state.demangledCapacity;
        char* result = abi::__cxa_demangle(symbol, g_state.demangled, &capacity, &status);
        if (status == 0 && result) {
            // A longer name makes the demangler reallocate the buffer.
            g_state.demangled = result;
            g_state.demangledCapacity = std::max(capacity, g_state.demangledCapacity);
            return result;
        }
    }
    return symbol;
}

void appendFrame(ReportBuffer& out, size_t number, uintptr_t address, bool returnAddress)
{
    // A return address lies just past the call: look up the call itself.
    const uintptr_t probe = returnAddress && address > 0 ? address - 1 : address;
    Dl_info info{};
    const bool inModule = dladdr(reinterpret_cast<void*>(probe), &info) != 0 && info.dli_fname;
    const bool inExecutable = inModule && g_state.executable.symbols &&
                              reinterpret_cast<uintptr_t>(info.dli_fbase) == g_state.executable.moduleBase;

    const char* module = "Unknown";
    if (inExecutable && g_state.executablePath[0])
        module = g_state.executablePath;
    else if (inModule && info.dli_fname[0])
        module = info.dli_fname;

    const char* symbol = nullptr;
    uintptr_t start = 0;
    if (inModule && info.dli_sname && info.dli_saddr) {
        symbol = info.dli_sname;
        start = reinterpret_cast<uintptr_t>(info.dli_saddr);
    }
    if (inExecutable) {
        const char* local = nullptr;
        uintptr_t localStart = 0;
        if (lookupExecutableSymbol(probe, local, localStart) && (!symbol || localStart >= start)) {
            symbol = local;
            start = localStart;
        }
    }

    out.append("    ");
    out.appendDecimal(number);
    out.append(": ");
    out.append(module);
    if (symbol) {
        const std::string_view name = readableName(symbol);
        out.appendChar('(');
        out.append(name.substr(0, kMaxSymbolLength));
        out.append("+0x");
        out.appendHex(address - start, 1, false);
        out.appendChar(')');
    }
    out.append(" [0x");
    out.appendHex(address, 16, true);
    out.append("]\n");
}

void appendBacktrace(ReportBuffer& out, uintptr_t faultAddress)
{
    const int count = backtrace(g_state.frames, static_cast<int>(kMaxFrames));
    // The list starts inside this handler; the faulting frame follows the signal trampoline.
    int first = -1;
    for (int i = 0; i < count; ++i) {
        if (reinterpret_cast<uintptr_t>(g_state.frames[i]) == faultAddress) {
            first = i;
            break;
        }
    }
    size_t number = 0;
    if (first < 0) {
        appendFrame(out, number++, faultAddress, false);
        first = count;
    }
    for (int i = first; i < count; ++i)
        appendFrame(out, number++, reinterpret_cast<uintptr_t>(g_state.frames[i]), i != first);
}

void buildReport(ReportBuffer& out, int signal, const siginfo_t* info, const ucontext_t* context)
{
    const uintptr_t pc = context ? static_cast<uintptr_t>(context->uc_mcontext.gregs[REG_RIP]) : 0;
    const uintptr_t sp = context ? static_cast<uintptr_t>(context->uc_mcontext.gregs[REG_RSP]) : 0;
    const uintptr_t faultData = info ? reinterpret_cast<uintptr_t>(info->si_addr) : 0;

    std::string_view name = kUnknownFaultName;
    uint32_t code = static_cast<uint32_t>(signal);
    const bool nearStack = sp && (faultData > sp ? faultData - sp : sp - faultData) <= kStackOverflowReach;
    if (signal == SIGSEGV && info && info->si_code > 0 && nearStack) {
        name = kStackOverflowName;
        code = kStackOverflowCode;
    } else if (const FaultName* known = findFaultName(signal, info ? info->si_code : 0)) {
        name = known->name;
        code = known->exceptionCode;
    }

    out.append(std::string_view(g_state.header, g_state.headerSize));
    out.append("crash date: ");
    appendCrashDate(out);
    out.append("\nexception: ");
    out.append(name);
    out.append(" (0x");
    out.appendHex(code, 8, true);
    out.append(")\nexception address: 0x");
    out.appendHex(pc, 8, true);
    out.append("\n  backtrace:\n");
    appendBacktrace(out, pc);
    out.appendChar('\n');
}

// Appends to the report file in the current directory, which anyone who could write there may have
// prepared: a link placed under its name is refused (it would make the report append to whatever
// file it names), and so is anything but a regular file (a FIFO would block the end of the
// process). A new file is readable by the user only: a report holds addresses of the process.
bool appendToReportFile(const char* path, std::string_view report)
{
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
    if (fd < 0)
        return false;
    struct stat info;
    const bool written = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && writeAll(fd, report);
    ::close(fd);
    return written;
}

void saveReport(std::string_view report)
{
    // The report goes to the log stream first, as every other message of the client does.
    writeAll(STDERR_FILENO, report);

    const long cwd = ::syscall(SYS_getcwd, g_state.directory, sizeof(g_state.directory));
    if (cwd <= 0 || g_state.directory[0] != '/') {
        writeAll(STDERR_FILENO, "Failed to get current directory for crash report\n");
        return;
    }
    ReportBuffer path(g_state.path, sizeof(g_state.path) - 1);
    path.append(g_state.directory);
    path.appendChar('/');
    path.append(CrashHandler::kReportFileName);
    g_state.path[path.view().size()] = '\0';

    ReportBuffer message(g_state.line, sizeof(g_state.line));
    const bool saved = appendToReportFile(g_state.path, report);
    message.append(saved ? "Crash report saved to file " : "Failed to save crash report to ");
    message.append(path.view());
    message.appendChar('\n');
    writeAll(STDERR_FILENO, message.view());

    // With no display, the box that tells the user is the standard error stream. It claims a report
    // only when one was written.
    message.clear();
    message.append(saved ? "The application has crashed.\n\nA crash report has been written to:\n"
                         : "The application has crashed.\n\nNo crash report could be written to:\n");
    message.append(path.view());
    message.appendChar('\n');
    writeAll(STDERR_FILENO, message.view());
}

void reraiseWithDefault(int signal)
{
    struct sigaction fallback{};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(signal, &fallback, nullptr);
    // Pending until the handler returns (the signal is blocked meanwhile); a hardware fault would
    // also simply recur on return.
    ::raise(signal);
}

void crashSignalHandler(int signal, siginfo_t* info, void* context)
{
    const int savedErrno = errno;
    const long self = currentThreadId();
    long idle = 0;
    if (!g_reportingThread.compare_exchange_strong(idle, self)) {
        if (idle == self) {
            // The handler itself faulted: end without a report.
            reraiseWithDefault(signal);
            return;
        }
        // Another thread is writing its report and will end the process.
        for (;;)
            ::pause();
    }

    ReportBuffer report(g_state.report, sizeof(g_state.report));
    buildReport(report, signal, info, static_cast<const ucontext_t*>(context));
    saveReport(report.view());

    errno = savedErrno;
    reraiseWithDefault(signal);
}

} // namespace

void CrashHandler::install(const CrashReportIdentity& identity)
{
    prepareHeader(identity);
    if (g_installed.load())
        return;
    prepareBuffers();
    t_altStack.prepare();

    struct sigaction action{};
    action.sa_sigaction = crashSignalHandler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < kFatalSignals.size(); ++i)
        ::sigaction(kFatalSignals[i], &action, &g_state.previous[i]);
    // Workers started from now on (the application starts its pool after this) get their own stack.
    ThreadPool::setWorkerStart(&CrashHandler::prepareThread);
    g_installed.store(true);
}

void CrashHandler::uninstall()
{
    if (!g_installed.exchange(false))
        return;
    ThreadPool::setWorkerStart(nullptr);
    // Whatever handled these signals before (the default action, or a sanitizer's report) again.
    for (size_t i = 0; i < kFatalSignals.size(); ++i)
        ::sigaction(kFatalSignals[i], &g_state.previous[i], nullptr);
    t_altStack.release();
    if (g_state.executable.mapping) {
        ::munmap(g_state.executable.mapping, g_state.executable.mappingSize);
        g_state.executable = {};
    }
    std::free(g_state.demangled);
    g_state.demangled = nullptr;
    g_state.demangledCapacity = 0;
}

bool CrashHandler::isInstalled()
{
    return g_installed.load();
}

void CrashHandler::prepareThread()
{
    t_altStack.prepare();
}
