// The host-name check every TLS client of this area adds on top of chain verification: OpenSSL's own
// matcher, so an IP address literal is compared with the certificate's IP alternative names and a host
// name with its DNS names (wildcards as OpenSSL allows them).
#pragma once

#include <string>

#include <openssl/ssl.h>

namespace tlsverify {

// Makes every connection made from the context require a peer certificate that names host; false when
// OpenSSL refused the parameter.
bool requirePeerName(SSL_CTX* context, const std::string& host);
// The same for one connection.
bool requirePeerName(SSL* ssl, const std::string& host);

} // namespace tlsverify
