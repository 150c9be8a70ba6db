// URLs of HTTP requests and websockets split into their parts, redirect targets resolved against the
// URL they came from, and the header checks every outgoing header passes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct HttpUrl
{
    std::string scheme; // "http", "https", "ws" or "wss", lower case
    std::string host;   // without the brackets of an IPv6 literal
    uint16_t port = 0;  // the scheme's default when the URL names none
    std::string target; // path and query, at least "/"

    bool isSecure() const { return scheme == "https" || scheme == "wss"; }
    // Whether both name the same origin (scheme, host and port).
    bool sameOrigin(const HttpUrl& other) const;
    // "scheme://host:port" as the HTTP client takes it (IPv6 hosts in brackets).
    std::string origin() const;
    std::string text() const { return origin() + target; }

    // Parses an absolute URL of one of `schemes` (comma separated); none when it does not parse.
    static std::optional<HttpUrl> parse(std::string_view url, std::string_view schemes);
    // The target of a redirect's Location header relative to `base`: absolute URLs, scheme-relative
    // ("//host/..."), absolute paths and relative paths. None when it does not parse or names a
    // scheme other than http and https.
    static std::optional<HttpUrl> resolve(const HttpUrl& base, std::string_view location);
};

// A header name or value that would split the request: CR, LF or NUL anywhere, or an empty name.
bool isUnsafeHeader(std::string_view name, std::string_view value);

// Whether the text is an IPv4 or IPv6 address literal.
bool isIpAddress(const std::string& host);
