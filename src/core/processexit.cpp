// Ending the process without waiting for threads that may never end.
#include "core/processexit.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "core/logger.h"
#include "core/threadpool.h"

namespace stdext {

bool isMainThread()
{
    // On Linux the first thread's id is the process id.
    return static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid();
}

void exitProcess(int code)
{
    if (isMainThread() && g_threadPool.getRunningTaskCount() == 0)
        std::exit(code);
    quickExit(code);
}

void quickExit(int code)
{
    g_logger.flushOutput();
    // The C++ standard streams are synchronised with these (nothing buffers them apart).
    std::fflush(nullptr);
    ::_exit(code);
}

} // namespace stdext
