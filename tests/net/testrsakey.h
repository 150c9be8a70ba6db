// A 1024-bit RSA key made once per test run, as the decimal texts the key setters take.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include "net/crypt.h"

// Makes a 1024-bit RSA key with OpenSSL on first use and hands the same decimal texts to later
// callers. The first get() runs make(), which reads each number through decimal(), and install()
// passes the texts to a Crypt.
struct TestRsaKey
{
    std::string n, e, d, p, q;

    static const TestRsaKey& get()
    {
        // A function-local static is initialised once, even with several threads. If make()
        // throws, it stays uninitialised and the next call tries again.
        static const TestRsaKey key = make();
        return key;
    }

    // Installs the whole key pair in a Crypt.
    static void install(Crypt& crypt)
    {
        const TestRsaKey& key = get();
        crypt.rsaSetPublicKey(key.n, key.e);
        // The setter takes p, q, d, which is not the member order n, e, d, p, q.
        crypt.rsaSetPrivateKey(key.p, key.q, key.d);
    }

private:
    static std::string decimal(EVP_PKEY* pkey, const char* name)
    {
        BIGNUM* bn = nullptr;
        // With bn null on entry, OpenSSL allocates the number, so it has to be freed here.
        if (EVP_PKEY_get_bn_param(pkey, name, &bn) != 1)
            throw std::runtime_error("test key: missing parameter");
        char* text = BN_bn2dec(bn);
        std::string result(text);
        OPENSSL_free(text);
        BN_clear_free(bn);
        return result;
    }

    static TestRsaKey make()
    {
        // The smart pointer frees the key even when decimal() throws.
        std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> pkey(EVP_RSA_gen(1024), &EVP_PKEY_free);
        if (!pkey)
            throw std::runtime_error("test key: generation failed");
        return TestRsaKey{decimal(pkey.get(), OSSL_PKEY_PARAM_RSA_N), decimal(pkey.get(), OSSL_PKEY_PARAM_RSA_E),
                          decimal(pkey.get(), OSSL_PKEY_PARAM_RSA_D), decimal(pkey.get(), OSSL_PKEY_PARAM_RSA_FACTOR1),
                          decimal(pkey.get(), OSSL_PKEY_PARAM_RSA_FACTOR2)};
    }
};
