// Redaction and the line block of the login's HTTP log.
#include "http/httplog.h"

#include <algorithm>
#include <array>
#include <cctype>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "core/logger.h"
#include "http/jsondepth.h"

namespace httplog {

namespace {

// Builds the text lines of one HTTP exchange and writes them at debug level. write checks the
// level, then buildBlock lays out request and response in a fixed order, passing header values
// through redactHeaderValue and bodies through redactBody, which parses JSON and masks members
// with redactJson. The name lists are in lower case because names are lowered before they are
// compared.
constexpr std::array<std::string_view, 5> kSensitiveHeaders = {"authorization", "proxy-authorization", "cookie",
                                                               "set-cookie", "x-auth-token"};
constexpr std::array<std::string_view, 3> kRequestMembers = {"password", "token", "session"};
constexpr std::array<std::string_view, 3> kResponseMembers = {"token", "session", "cookie"};
constexpr std::string_view kMask = "***";

std::string lower(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

bool isSensitiveMember(const std::string& name, bool isRequest)
{
    const std::string key = lower(name);
    const auto& list = isRequest ? kRequestMembers : kResponseMembers;
    // Matches any part of the name, so "accessToken" and "sessionKey" are both caught.
    return std::any_of(list.begin(), list.end(), [&](std::string_view part) { return key.find(part) != std::string::npos; });
}

} // namespace

std::string redactHeaderValue(std::string_view name, std::string_view value)
{
    // Headers are compared by their whole name, unlike JSON members: "Cookie" is masked,
    // "X-Cookie-Id" is not.
    const std::string key = lower(name);
    if (std::find(kSensitiveHeaders.begin(), kSensitiveHeaders.end(), key) != kSensitiveHeaders.end())
        return std::string(kMask);
    return std::string(value);
}

// Works in place and recurses once per nesting level; redactBody checks the depth with
// jsondepth::within before it parses, which bounds the stack used here.
void redactJson(nlohmann::json& value, bool isRequest)
{
    if (value.is_array()) {
        for (auto& element : value)
            redactJson(element, isRequest);
        return;
    }
    if (!value.is_object())
        return;
    for (auto it = value.begin(); it != value.end(); ++it) {
        // A sensitive name masks everything below it, so {"session":{"id":7}} becomes
        // {"session":"***"}. Other members are searched further down.
        if (!isSensitiveMember(it.key(), isRequest)) {
            redactJson(it.value(), isRequest);
            continue;
        }
        // Requests and responses alike mask the whole value: a partial mask of four leading and four
        // trailing bytes would show eight of a nine-byte token.
        *it = std::string(kMask);
    }
}

std::string redactBody(const std::string& body, bool isRequest)
{
    if (body.empty())
        return {};
    if (jsondepth::within(body)) {
        try {
            nlohmann::json value = nlohmann::json::parse(body);
            redactJson(value, isRequest);
            // An indent of -1 writes the JSON without line breaks, so the body takes a single
            // entry of the block.
            return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
        } catch (const std::exception&) {
        }
    }
    if (body.size() > kUnparsedBodyLimit)
        return fmt::format("[unparsed-body] {}...", std::string_view(body).substr(0, kUnparsedBodyLimit));
    return fmt::format("[unparsed-body] {}", body);
}

std::vector<std::string> buildBlock(const Exchange& exchange)
{
    // Withheld bodies are never parsed: 120 bytes give "[body withheld: 120 bytes]", and an empty
    // body still reports 0 bytes where redactBody would give an empty line.
    const auto bodyLine = [&](const std::string& body, bool isRequest) {
        return exchange.withholdBodies ? fmt::format("[body withheld: {} bytes]", body.size())
                                       : redactBody(body, isRequest);
    };
    // Empty fields still take up a line, so method, path and body are always the third to fifth
    // entries.
    std::vector<std::string> lines;
    lines.emplace_back("======= HTTP LOG =======");
    lines.emplace_back("-- REQUEST --");
    lines.push_back(exchange.method);
    lines.push_back(exchange.path);
    lines.push_back(bodyLine(exchange.requestBody, true));
    for (const auto& [name, value] : exchange.requestHeaders)
        lines.push_back(fmt::format("{}\t{}", name, redactHeaderValue(name, value)));
    lines.emplace_back("-- RESPONSE --");
    lines.push_back(exchange.version);
    lines.push_back(std::to_string(exchange.status));
    lines.push_back(exchange.reason);
    lines.push_back(bodyLine(exchange.responseBody, false));
    lines.push_back(exchange.location);
    for (const auto& [name, value] : exchange.responseHeaders)
        lines.push_back(fmt::format("{}\t{}", name, redactHeaderValue(name, value)));
    lines.emplace_back("=========");
    return lines;
}

void write(const Exchange& exchange)
{
    // Checked before the block is built, so bodies are not parsed and copied for lines the level
    // rules out.
    if (g_logger.getLevel() > Fw::LogDebug)
        return;
    for (const std::string& line : buildBlock(exchange))
        g_logger.debug(line);
}

} // namespace httplog
