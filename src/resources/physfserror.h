// The text of the virtual file system's last error, for the messages of failed file operations.
#pragma once

#include <string>

#include <physfs.h>

namespace stdext {

inline std::string lastFileSystemError()
{
    const char* text = PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode());
    return text ? text : "unknown error";
}

} // namespace stdext
