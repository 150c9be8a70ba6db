// Pins the loaded DRI drivers with RTLD_NODELETE so that eglTerminate cannot unload them.
#include "platform/x11/gldrivers.h"

#include <cstring>
#include <dlfcn.h>
#include <link.h>

namespace x11 {

void pinLoadedGlDrivers()
{
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && std::strstr(info->dlpi_name, "/dri/")) {
                // RTLD_NOLOAD loads nothing new; the reference is never dropped.
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            }
            return 0;
        },
        nullptr);
}

} // namespace x11
