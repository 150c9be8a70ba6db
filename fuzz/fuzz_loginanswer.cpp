// Fuzzes the handling of a login server's answer: the status-200 reading and the failure path that
// reads "errorMessage" and "errorCode" from any body. First byte picks the status.
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/logger.h"
#include "http/loginhttp.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        g_logger.setLevel(Fw::LogFatal);
        return true;
    }();
    (void)quiet;
    if (size == 0)
        return 0;
    constexpr int kStatuses[] = {200, 401, 503, 302};
    LoginHttp::HttpResponse response;
    response.hasResponse = true;
    response.status = kStatuses[data[0] % 4];
    response.reason = data[0] & 4 ? "Reason" : "";
    response.body.assign(reinterpret_cast<const char*>(data) + 1, size - 1);

    LoginHttp::Result result;
    bool ok = false;
    if (response.status == 200)
        ok = LoginHttp::parseJsonResponse(response.body, result);
    if (!ok) {
        std::string message;
        int code = 0;
        LoginHttp::failureOf(response, result, message, code);
        if (message.empty())
            __builtin_trap();
    }
    return 0;
}
