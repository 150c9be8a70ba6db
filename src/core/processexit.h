// Ending the process from any thread. The exit handlers, static destructors among them, join the
// thread pool, which waits for the tasks it runs: entered from a pool task (the logic loop runs on
// the pool) or while such a task runs, they would wait for ever. The process then ends at once,
// after what was logged has reached its streams.
#pragma once

namespace stdext {

// Ends the process with `code`: through std::exit (the exit handlers run) on the main thread while
// no pool task runs, through quickExit otherwise.
[[noreturn]] void exitProcess(int code);
// Flushes the log output and the standard streams, then ends the process at once (_exit): no exit
// handler runs and no thread is waited for.
[[noreturn]] void quickExit(int code);
// Whether the calling thread is the process's first thread (the one that runs main).
bool isMainThread();

} // namespace stdext
