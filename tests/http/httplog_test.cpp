// The HTTP log of the login: header and member masks, unparsed bodies and the line block.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "http/httplog.h"

namespace {

// The value is "v" throughout, so each row shows whether the name was masked. Case is ignored, as
// "proxy-authorization" shows, while a name that only starts with or extends a masked one, such as
// "X-Auth-Token-Expiry" or "cookies", stays visible.
TEST(HttpLog, HeaderMasksCompareWholeNames)
{
    struct Case
    {
        const char* name;
        const char* shown;
    };
    const Case cases[] = {
        {"Authorization", "***"}, {"proxy-authorization", "***"}, {"Cookie", "***"},       {"Set-Cookie", "***"},
        {"X-Auth-Token", "***"},  {"X-Auth-Token-Expiry", "v"},   {"Content-Type", "v"}, {"cookies", "v"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(httplog::redactHeaderValue(c.name, "v"), c.shown) << c.name;
}

TEST(HttpLog, BodiesMaskSensitiveMembersAtAnyDepth)
{
    struct Case
    {
        const char* body;
        bool request;
        const char* shown;
    };
    // Masking replaces the whole value whatever its type, so arrays, numbers and objects become
    // the same string, and the length of a sessionKey makes no difference. The request flag
    // matters: cookieConsent is shown in a request and masked in a response. Members come out
    // sorted by name because the body is parsed and written again.
    const Case cases[] = {
        {R"({"newPassword":"a","passwordHint":"b","userTokens":[1],"email":"e"})", true,
         R"({"email":"e","newPassword":"***","passwordHint":"***","userTokens":"***"})"},
        {R"({"cookieConsent":true})", true, R"({"cookieConsent":true})"},
        {R"({"cookieConsent":true})", false, R"({"cookieConsent":"***"})"},
        {R"({"sessionKey":"0123456789abcdefghij"})", false, R"({"sessionKey":"***"})"},
        {R"({"sessionKey":"123456789"})", false, R"({"sessionKey":"***"})"},
        {R"({"sessionKey":"12345678"})", false, R"({"sessionKey":"***"})"},
        {R"({"sessionKey":5,"x":{"session":{"a":1}}})", false, R"({"sessionKey":"***","x":{"session":"***"}})"},
        {R"({"playdata":{"characters":[{"token":"t","name":"n"}]}})", false,
         R"({"playdata":{"characters":[{"name":"n","token":"***"}]}})"},
        {R"({"name":"Jörg"})", false, R"({"name":"Jörg"})"},
        {"", false, ""},
        {"not json", true, "[unparsed-body] not json"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(httplog::redactBody(c.body, c.request), c.shown) << c.body;

    // Unparsed text is cut after 2,048 bytes. Exactly that many pass without the dots, and 5,000
    // become 2,048 plus "...".
    const std::string exact(2048, 'x');
    EXPECT_EQ(httplog::redactBody(exact, false), "[unparsed-body] " + exact);
    const std::string longer(5000, 'y');
    EXPECT_EQ(httplog::redactBody(longer, false), "[unparsed-body] " + std::string(2048, 'y') + "...");
    // These brackets are well-formed JSON, but the depth sends them down the unparsed path. A
    // result of 0 from rfind at position 0 means the text starts with the prefix.
    const std::string deep = std::string(600, '[') + std::string(600, ']');
    EXPECT_EQ(httplog::redactBody(deep, false).rfind("[unparsed-body] ", 0), 0u) << "too deep to serialise safely";
}

TEST(HttpLog, BlockWithholdsLoginBodiesAndMasksHeaders)
{
    // withholdBodies is left at its default, which the first block shows to be on. Only the byte
    // counts of the bodies appear then: {"password":"secret"} is 21 bytes.
    httplog::Exchange exchange;
    exchange.method = "POST";
    exchange.path = "/login";
    exchange.requestBody = R"({"password":"secret"})";
    exchange.requestHeaders = {{"Authorization", "Bearer x"}, {"User-Agent", "Mozilla/5.0"}};
    exchange.version = "HTTP/1.1";
    exchange.status = 200;
    exchange.reason = "OK";
    exchange.responseBody = "12345";
    exchange.responseHeaders = {{"Set-Cookie", "sid=1"}, {"X-Auth-Token-Expiry", "10"}};
    const std::vector<std::string> expected = {
        "======= HTTP LOG =======", "-- REQUEST --", "POST", "/login", "[body withheld: 21 bytes]",
        "Authorization\t***", "User-Agent\tMozilla/5.0", "-- RESPONSE --", "HTTP/1.1", "200", "OK",
        "[body withheld: 5 bytes]", "", "Set-Cookie\t***", "X-Auth-Token-Expiry\t10", "========="};
    EXPECT_EQ(httplog::buildBlock(exchange), expected);

    // With withholding off, the body is still masked before it is written.
    exchange.withholdBodies = false;
    exchange.responseBody = "";
    const auto lines = httplog::buildBlock(exchange);
    EXPECT_EQ(lines[4], R"({"password":"***"})");
    // The empty body keeps its place at index 11, so the lines after it do not move up.
    EXPECT_EQ(lines[11], "") << "an empty response body gives an empty line";
}

} // namespace
