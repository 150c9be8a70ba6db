// The log block of one login exchange over HTTP(S): request and response with credentials, session
// data and cookies masked. Bodies of the login itself are never logged, only their sizes.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace httplog {

using Headers = std::vector<std::pair<std::string, std::string>>;

// What the block shows of one exchange.
struct Exchange
{
    std::string method;
    std::string path;
    std::string requestBody;
    Headers requestHeaders;
    std::string version;
    int status = -1;
    std::string reason;
    std::string responseBody;
    std::string location;
    Headers responseHeaders;
    // Login exchanges: the body lines give the sizes only.
    bool withholdBodies = true;
};

constexpr size_t kUnparsedBodyLimit = 2048;

// The value, or "***" when the header carries credentials or cookies (whole-name comparison).
std::string redactHeaderValue(std::string_view name, std::string_view value);
// Masks the sensitive members of a JSON value in place, at any depth.
void redactJson(nlohmann::json& value, bool isRequest);
// The body as the log shows it: redacted compact JSON, or a cut "[unparsed-body] ..." text.
std::string redactBody(const std::string& body, bool isRequest);

// The lines of the block, in order.
std::vector<std::string> buildBlock(const Exchange& exchange);
// Writes the block as debug messages; builds nothing unless the logger's level is debug or trace.
void write(const Exchange& exchange);

} // namespace httplog
