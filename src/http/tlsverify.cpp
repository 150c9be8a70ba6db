// OpenSSL host and IP checks on the verification parameters of a context or connection.
#include "http/tlsverify.h"

#include <openssl/x509v3.h>

#include "http/httpurl.h"

namespace {

bool apply(X509_VERIFY_PARAM* param, const std::string& host)
{
    if (!param)
        return false;
    if (isIpAddress(host))
        return X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str()) == 1;
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    return X509_VERIFY_PARAM_set1_host(param, host.c_str(), host.size()) == 1;
}

} // namespace

namespace tlsverify {

bool requirePeerName(SSL_CTX* context, const std::string& host)
{
    return context && apply(SSL_CTX_get0_param(context), host);
}

bool requirePeerName(SSL* ssl, const std::string& host)
{
    return ssl && apply(SSL_get0_param(ssl), host);
}

} // namespace tlsverify
