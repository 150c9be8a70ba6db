// The standard descriptors 0, 1 and 2 of a program started with some of them closed.
#pragma once

namespace posix {

// Opens /dev/null on each of the descriptors 0 to 2 that is closed. Otherwise the next file opened
// (the display connection, say) would take that number, and what is written to standard output or
// error would go into it. Call it before anything opens a file. False when one could not be filled.
bool openMissingStandardDescriptors();

// Ignores SIGPIPE, so that a write to a pipe whose reader has gone (standard output piped into a
// pager that quit, a launcher that died) fails with EPIPE instead of ending the process unsaved.
// Programs the client starts get the default back.
void ignoreBrokenPipes();

} // namespace posix
