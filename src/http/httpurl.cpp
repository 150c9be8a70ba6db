// URL parsing for the HTTP service: absolute URLs, redirect targets and the header checks.
#include "http/httpurl.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cctype>
#include <charconv>

namespace {

std::string lower(std::string_view text)
{
    std::string result(text);
    std::transform(result.begin(), result.end(), result.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return result;
}

uint16_t defaultPort(std::string_view scheme)
{
    return scheme == "https" || scheme == "wss" ? 443 : 80;
}

// Compares whole entries, exactly as written: with "http,https" the scheme "http" matches the
// first entry and "https" only the second. The scheme must already be lower case, and spaces
// around a comma would count as part of an entry.
bool schemeListed(std::string_view scheme, std::string_view schemes)
{
    while (!schemes.empty()) {
        const size_t comma = schemes.find(',');
        if (schemes.substr(0, comma) == scheme)
            return true;
        if (comma == std::string_view::npos)
            break;
        schemes.remove_prefix(comma + 1);
    }
    return false;
}

bool hasControl(std::string_view text)
{
    // A space counts as a control character here, while bytes from 0x80 up pass; taking each char
    // as unsigned keeps those from comparing as negative numbers.
    return std::any_of(text.begin(), text.end(), [](unsigned char c) { return c <= 0x20 || c == 0x7F; });
}

// "host[:port]" of an authority (user information is refused: it would leak into logs and headers).
bool parseAuthority(std::string_view authority, std::string_view scheme, HttpUrl& url)
{
    if (authority.empty() || authority.find('@') != std::string_view::npos)
        return false;
    std::string_view portText;
    if (authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos)
            return false;
        // For "[::1]:8080" the host becomes "::1" and the rest ":8080"; anything but a colon after
        // the bracket is refused.
        url.host = std::string(authority.substr(1, close - 1));
        std::string_view rest = authority.substr(close + 1);
        if (!rest.empty()) {
            if (rest.front() != ':')
                return false;
            portText = rest.substr(1);
        }
        in6_addr address{};
        if (inet_pton(AF_INET6, url.host.c_str(), &address) != 1)
            return false;
    } else {
        const size_t colon = authority.rfind(':');
        if (colon != std::string_view::npos) {
            portText = authority.substr(colon + 1);
            authority = authority.substr(0, colon);
        }
        url.host = lower(authority);
    }
    if (url.host.empty())
        return false;
    url.port = defaultPort(scheme);
    // An empty port, as in "host:", keeps the scheme's default. Otherwise the digits must fill the
    // whole text: "80x" stops early and is refused, as are 0 and 65536.
    if (!portText.empty()) {
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(portText.data(), portText.data() + portText.size(), value);
        if (ec != std::errc() || end != portText.data() + portText.size() || value == 0 || value > 65535)
            return false;
        url.port = static_cast<uint16_t>(value);
    }
    return true;
}

} // namespace

bool HttpUrl::sameOrigin(const HttpUrl& other) const
{
    return scheme == other.scheme && host == other.host && port == other.port;
}

std::string HttpUrl::origin() const
{
    const bool v6 = host.find(':') != std::string::npos;
    return scheme + "://" + (v6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

std::optional<HttpUrl> HttpUrl::parse(std::string_view text, std::string_view schemes)
{
    if (hasControl(text))
        return std::nullopt;
    const size_t sep = text.find("://");
    if (sep == std::string_view::npos)
        return std::nullopt;
    HttpUrl url;
    url.scheme = lower(text.substr(0, sep));
    if (!schemeListed(url.scheme, schemes))
        return std::nullopt;
    std::string_view rest = text.substr(sep + 3);
    const size_t pathStart = rest.find_first_of("/?#");
    if (!parseAuthority(rest.substr(0, pathStart), url.scheme, url))
        return std::nullopt;
    std::string_view target = pathStart == std::string_view::npos ? std::string_view() : rest.substr(pathStart);
    // The fragment never goes on the wire.
    target = target.substr(0, target.find('#'));
    url.target = target.empty() || target.front() != '/' ? "/" + std::string(target) : std::string(target);
    return url;
}

std::optional<HttpUrl> HttpUrl::resolve(const HttpUrl& base, std::string_view location)
{
    if (location.empty() || hasControl(location))
        return std::nullopt;
    if (location.find("://") != std::string_view::npos)
        return parse(location, "http,https");
    if (location.substr(0, 2) == "//")
        return parse(base.scheme + ":" + std::string(location), "http,https");
    // The copy keeps scheme, host and port, so both branches below stay on the base's origin and
    // replace the target alone.
    HttpUrl url = base;
    if (location.front() == '/') {
        url.target = std::string(location.substr(0, location.find('#')));
        return url;
    }
    // Relative to the directory of the base path (its query dropped).
    std::string path = base.target.substr(0, base.target.find('?'));
    // With base target "/a/b?x=1" the path is "/a/b", cut here to "/a/", and location "c" gives
    // "/a/c". A slash is always found, since targets start with one.
    path = path.substr(0, path.rfind('/') + 1);
    url.target = path + std::string(location.substr(0, location.find('#')));
    return url;
}

bool isUnsafeHeader(std::string_view name, std::string_view value)
{
    // The explicit length 3 keeps the NUL in the search set; built from the bare literal, the view
    // would end before it.
    const auto bad = [](std::string_view text) { return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos; };
    return name.empty() || bad(name) || bad(value);
}

// Expects the host without brackets, as HttpUrl stores it: "::1" is an address, "[::1]" is not.
bool isIpAddress(const std::string& host)
{
    in_addr v4{};
    in6_addr v6{};
    return inet_pton(AF_INET, host.c_str(), &v4) == 1 || inet_pton(AF_INET6, host.c_str(), &v6) == 1;
}
