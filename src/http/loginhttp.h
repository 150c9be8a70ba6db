// The account login over HTTPS (or plain HTTP on request): the credentials go as a JSON object to the
// login server on a thread-pool task, and the session, worlds and characters, or an error text and
// code, come back as EnterGame.loginSuccess or EnterGame.loginFailed on the logic thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "core/luaobject.h"

// Fields are read and written on the logic thread only: the pool task fills a Result of its own, and
// the event it posts stores it.
class LoginHttp : public LuaObject
{
public:
    static constexpr const char* kDefaultCaFile = "./cacert.pem";
    static constexpr int kConnectTimeoutSeconds = 10;
    static constexpr int kTransferTimeoutSeconds = 30;
    static constexpr size_t kMaxBodySize = 8u * 1024 * 1024;

    struct HttpResponse
    {
        bool hasResponse = false;
        int32_t status = -1;
        std::string reason;
        std::string body;
    };

    // The outcome of one login task.
    struct Result
    {
        std::string session;
        std::string worlds;
        std::string characters;
        std::string errorMessage;
    };

    static std::shared_ptr<LoginHttp> create() { return std::make_shared<LoginHttp>(); }

    // The password and token are views, so a caller need keep no copy of them; the task's own copies
    // are wiped once the POST is done.
    // A port outside 0-65535 fails the login as an address that cannot be reached does, with one line.
    void httpLogin(const std::string& host, const std::string& path, int64_t port, const std::string& email,
                   std::string_view password, int32_t requestId, bool useHttp, std::string_view authenticatorToken);

    const std::string& getSession() const { return m_session; }
    const std::string& getWorlds() const { return m_worlds; }
    const std::string& getCharacters() const { return m_characters; }
    const std::string& getErrorMessage() const { return m_errorMessage; }

    // The CA bundle HTTPS logins verify against (relative to the current directory). Set at start-up or
    // by tests, before logins run.
    static void setCaFile(const std::string& file);
    static std::string getCaFile();

    // The request body: compact JSON, keys in byte order.
    static std::string requestBody(const std::string& email, const std::string& password,
                                   const std::string& token, bool overHttps);
    // One POST; fills result.errorMessage when it fails.
    static HttpResponse loginHttpsJson(const std::string& host, const std::string& path, uint16_t port,
                                       const std::string& email, const std::string& password,
                                       const std::string& token, Result& result);
    static HttpResponse loginHttpJson(const std::string& host, const std::string& path, uint16_t port,
                                      const std::string& email, const std::string& password,
                                      const std::string& token, Result& result);
    // Reads a status-200 body into result.
    static bool parseJsonResponse(const std::string& body, Result& result);
    // The message and code of a failed login with a response.
    static void failureOf(const HttpResponse& response, Result& result, std::string& message, int& code);

private:
    static void runLoginTask(const std::shared_ptr<LoginHttp>& self, std::string host, std::string path,
                             uint16_t port, std::string email, std::string password, int32_t requestId,
                             bool useHttp, std::string token);

    std::string m_characters;
    std::string m_worlds;
    std::string m_session;
    std::string m_errorMessage;
};
