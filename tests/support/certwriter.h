// Test certificates made with OpenSSL: a CA, a server certificate it signs for 127.0.0.1 and
// localhost, a second CA that signs nothing the servers use, and a certificate of the first CA for
// another host name. Written as PEM files into a fresh temporary folder, removed when the process ends.
#pragma once

#include <string>

struct TestCertificates
{
    std::string dir;
    std::string caFile;        // the CA the client trusts
    std::string otherCaFile;   // a CA that signed none of the server certificates
    std::string serverCert;    // SAN IP 127.0.0.1, DNS localhost; signed by caFile
    std::string serverKey;
    std::string otherNameCert; // SAN DNS other.invalid only; signed by caFile
    std::string otherNameKey;

    // Made once per process and shared (key generation takes a moment).
    static const TestCertificates& get();
};
