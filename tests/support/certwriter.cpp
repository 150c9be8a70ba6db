// Writes the test CA and server certificates with OpenSSL's EVP and X509 interfaces.
#include "support/certwriter.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include "platform/tempdir.h"

namespace {

struct Key
{
    EVP_PKEY* key = nullptr;
    ~Key() { EVP_PKEY_free(key); }
};

struct Cert
{
    X509* cert = nullptr;
    ~Cert() { X509_free(cert); }
};

void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(std::string("certificate writer: ") + what);
}

void makeKey(Key& key)
{
    key.key = EVP_EC_gen("P-256");
    check(key.key != nullptr, "key");
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    check(ext != nullptr, "extension");
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A certificate for key, named cn, signed by issuerKey (itself when issuer is null).
void makeCert(Cert& out, const Key& key, const char* cn, long serial, X509* issuer, const Key* issuerKey,
              const char* san)
{
    out.cert = X509_new();
    X509* cert = out.cert;
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600L * 24 * 30);
    X509_set_pubkey(cert, key.key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(cn), -1, -1, 0);
    X509_set_issuer_name(cert, issuer ? X509_get_subject_name(issuer) : name);
    X509* signer = issuer ? issuer : cert;
    if (!issuer) {
        addExtension(cert, signer, NID_basic_constraints, "critical,CA:TRUE");
        addExtension(cert, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        addExtension(cert, signer, NID_basic_constraints, "CA:FALSE");
        addExtension(cert, signer, NID_ext_key_usage, "serverAuth");
        addExtension(cert, signer, NID_subject_alt_name, san);
    }
    addExtension(cert, signer, NID_subject_key_identifier, "hash");
    if (issuer)
        addExtension(cert, signer, NID_authority_key_identifier, "keyid:always");
    check(X509_sign(cert, (issuerKey ? issuerKey : &key)->key, EVP_sha256()) > 0, "sign");
}

void writeCert(const std::string& path, X509* cert)
{
    FILE* file = std::fopen(path.c_str(), "w");
    check(file != nullptr, "open");
    PEM_write_X509(file, cert);
    std::fclose(file);
}

void writeKey(const std::string& path, EVP_PKEY* key)
{
    FILE* file = std::fopen(path.c_str(), "w");
    check(file != nullptr, "open");
    PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(file);
}

TestCertificates make(const std::filesystem::path& dir)
{
    TestCertificates certs;
    certs.dir = dir.string();
    certs.caFile = certs.dir + "/ca.pem";
    certs.otherCaFile = certs.dir + "/other-ca.pem";
    certs.serverCert = certs.dir + "/server.pem";
    certs.serverKey = certs.dir + "/server-key.pem";
    certs.otherNameCert = certs.dir + "/other-name.pem";
    certs.otherNameKey = certs.dir + "/other-name-key.pem";

    Key caKey, otherCaKey, serverKey, otherNameKey;
    makeKey(caKey);
    makeKey(otherCaKey);
    makeKey(serverKey);
    makeKey(otherNameKey);
    Cert ca, otherCa, server, otherName;
    makeCert(ca, caKey, "Veskar Test CA", 1, nullptr, nullptr, nullptr);
    makeCert(otherCa, otherCaKey, "Veskar Other CA", 2, nullptr, nullptr, nullptr);
    makeCert(server, serverKey, "localhost", 3, ca.cert, &caKey, "IP:127.0.0.1,DNS:localhost");
    makeCert(otherName, otherNameKey, "other.invalid", 4, ca.cert, &caKey, "DNS:other.invalid");
    writeCert(certs.caFile, ca.cert);
    writeCert(certs.otherCaFile, otherCa.cert);
    writeCert(certs.serverCert, server.cert);
    writeKey(certs.serverKey, serverKey.key);
    writeCert(certs.otherNameCert, otherName.cert);
    writeKey(certs.otherNameKey, otherNameKey.key);
    return certs;
}

} // namespace

const TestCertificates& TestCertificates::get()
{
    // The folder goes when the process ends, with the certificates that outlive every test.
    static const TempFolderOwner folder(makeTempFolder("veskar-certs-"));
    static const TestCertificates certs = make(folder.path());
    return certs;
}
