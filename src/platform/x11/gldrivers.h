// Keeps Mesa's DRI drivers loaded for the rest of the process.
#pragma once

namespace x11 {

// eglTerminate unloads the driver, and memory the driver still holds then looks leaked (LeakSanitizer
// can no longer see the driver's globals). The process is ending by then, so a second, never-dropped
// reference to each loaded driver costs nothing.
void pinLoadedGlDrivers();

} // namespace x11
