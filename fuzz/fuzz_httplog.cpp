// Fuzzes the HTTP log's body redaction: JSON of any shape and depth, and text that is not JSON.
// First byte: bit 0 picks the request or response member list.
#include <cstddef>
#include <cstdint>
#include <string>

#include "http/httplog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string shown = httplog::redactBody(body, data[0] & 1);
    // An unparsed body is cut to 2048 bytes plus the prefix and the ellipsis.
    if (shown.rfind("[unparsed-body] ", 0) == 0 && shown.size() > 16 + httplog::kUnparsedBodyLimit + 3)
        __builtin_trap();
    return 0;
}
