// Keeps the GL driver loaded for the rest of the test process.
#pragma once

namespace gltest {

// Pins every loaded DRI driver. Mesa's drivers keep allocations in their own statics; once
// eglTerminate unloads a driver, the leak checker sees those allocations as lost. Call after a
// display has been initialised.
void pinLoadedGlDrivers();

} // namespace gltest
