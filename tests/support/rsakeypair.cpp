// The test key pair: generated with OpenSSL's EVP interface, decrypting with no padding scheme.
#include "support/rsakeypair.h"

#include <memory>
#include <stdexcept>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

namespace {

// OpenSSL allocates the number because bn starts out null, so this function frees both it and the
// text, which needs OPENSSL_free.
std::string decimal(EVP_PKEY* key, const char* name)
{
    BIGNUM* bn = nullptr;
    if (EVP_PKEY_get_bn_param(key, name, &bn) != 1)
        throw std::runtime_error("test key pair: missing parameter");
    char* text = BN_bn2dec(bn);
    std::string result(text);
    OPENSSL_free(text);
    BN_free(bn);
    return result;
}

} // namespace

const RsaKeyPair& RsaKeyPair::get()
{
    // Built on the first call, and the language makes that safe when threads race for it. If the
    // constructor throws, the next call tries again.
    static const RsaKeyPair pair;
    return pair;
}

RsaKeyPair::RsaKeyPair()
{
    m_key = EVP_RSA_gen(1024);
    if (!m_key)
        throw std::runtime_error("test key pair: generation failed");
    m_n = decimal(m_key, OSSL_PKEY_PARAM_RSA_N);
    m_e = decimal(m_key, OSSL_PKEY_PARAM_RSA_E);
    // In bytes: 128 for the 1024-bit key.
    m_size = EVP_PKEY_get_size(m_key);
}

std::vector<uint8_t> RsaKeyPair::decrypt(const std::vector<uint8_t>& block) const
{
    // Without padding, the input has to be exactly as long as the modulus.
    if (static_cast<int>(block.size()) != m_size)
        throw std::runtime_error("test key pair: block of the wrong size");
    std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)> ctx(EVP_PKEY_CTX_new(m_key, nullptr),
                                                                    &EVP_PKEY_CTX_free);
    // No padding keeps OpenSSL from checking or stripping anything, so the caller sees the whole
    // block and judges its layout itself.
    if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) != 1 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_NO_PADDING) != 1)
        throw std::runtime_error("test key pair: decryption setup failed");
    std::vector<uint8_t> out(block.size());
    size_t outSize = out.size();
    if (EVP_PKEY_decrypt(ctx.get(), out.data(), &outSize, block.data(), block.size()) != 1)
        throw std::runtime_error("test key pair: decryption failed");
    // If outSize were 127 for a 128-byte block, 127 bytes would be kept and one zero put in front,
    // giving 128 again.
    out.resize(outSize);
    // Raw RSA drops leading zero bytes of the number: put them back so offsets stay those of the block.
    out.insert(out.begin(), block.size() - outSize, 0);
    return out;
}
