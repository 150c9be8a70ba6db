// RSA keys built from decimal texts with OSSL_PARAM and used for raw (unpadded) block operations.
#include "net/rsa.h"

#include <cstring>
#include <memory>
#include <vector>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rsa.h>

#include "core/exception.h"
#include "net/outputmessage.h"

// Turns decimal texts into OpenSSL key objects and runs unpadded RSA on single blocks of exactly
// the modulus size. Both setters parse, check and build a complete new key before they touch the
// stored one, so a throw leaves the old key in place. The public key comes first: its texts are
// kept in m_n and m_e, because the private key is checked against them and built with them.
// encrypt and decrypt check key and length, then share rawOperation.
static_assert(RsaKey::kMaxModulusBits <= OPENSSL_RSA_MAX_MODULUS_BITS, "OpenSSL refuses blocks of larger keys");
static_assert(RsaKey::kMaxModulusBits / 8 + OutputMessage::kMaxHeaderSizeOld <= OutputMessage::kBufferSize,
              "a block of the largest key must fit in one message");

namespace {

struct BnFree
{
    // Wipes the number before freeing it, since p, q, d and the values derived from them pass
    // through here.
    void operator()(BIGNUM* bn) const { BN_clear_free(bn); }
};
struct BnCtxFree
{
    void operator()(BN_CTX* ctx) const { BN_CTX_free(ctx); }
};
struct ParamBldFree
{
    void operator()(OSSL_PARAM_BLD* bld) const { OSSL_PARAM_BLD_free(bld); }
};
struct ParamFree
{
    void operator()(OSSL_PARAM* params) const { OSSL_PARAM_free(params); }
};
struct PkeyCtxFree
{
    void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
using BnPtr = std::unique_ptr<BIGNUM, BnFree>;
using BnCtxPtr = std::unique_ptr<BN_CTX, BnCtxFree>;
using ParamBldPtr = std::unique_ptr<OSSL_PARAM_BLD, ParamBldFree>;
using ParamPtr = std::unique_ptr<OSSL_PARAM, ParamFree>;
using PkeyCtxPtr = std::unique_ptr<EVP_PKEY_CTX, PkeyCtxFree>;

// The last OpenSSL error as text, for the messages of refused keys.
std::string opensslError()
{
    const unsigned long code = ERR_get_error();
    // Empties the thread's error queue, so a later message can't report a leftover of this
    // failure.
    ERR_clear_error();
    if (code == 0)
        return "unknown error";
    char text[256];
    ERR_error_string_n(code, text, sizeof(text));
    return text;
}

// The whole text must be a decimal number: BN_dec2bn stops quietly at the first non-digit.
BnPtr parseDecimal(const std::string& text, const char* name)
{
    BIGNUM* bn = nullptr;
    const int parsed = BN_dec2bn(&bn, text.c_str());
    BnPtr result(bn);
    // BN_dec2bn returns the number of characters it used: \"12x\" gives 2 against a size of 3 and
    // is refused. A minus sign counts as used, so negative numbers need their own test. An empty
    // text gives 0, and the first condition stops before the null number is looked at.
    if (parsed <= 0 || static_cast<size_t>(parsed) != text.size() || BN_is_negative(result.get()))
        throw stdext::exception("rsa key: '{}' is not a decimal number", name);
    return result;
}

// The selection tells OpenSSL whether the parameters describe a public key or a whole key pair.
// The caller owns the returned key and must free it with EVP_PKEY_free.
EVP_PKEY* buildKey(const OSSL_PARAM_BLD* bld, int selection)
{
    ParamPtr params(OSSL_PARAM_BLD_to_param(const_cast<OSSL_PARAM_BLD*>(bld)));
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr));
    EVP_PKEY* key = nullptr;
    if (!params || !ctx || EVP_PKEY_fromdata_init(ctx.get()) <= 0 ||
        EVP_PKEY_fromdata(ctx.get(), &key, selection, params.get()) <= 0)
        throw stdext::exception("rsa key refused: {}", opensslError());
    return key;
}

// The builder only refers to the number until buildKey converts it, so the caller's BnPtr must
// outlive that call.
void pushBn(OSSL_PARAM_BLD* bld, const char* key, const BIGNUM* value)
{
    if (OSSL_PARAM_BLD_push_BN(bld, key, value) <= 0)
        throw stdext::exception("rsa key refused: {}", opensslError());
}

// Raw RSA through the EVP interface: output of exactly the key size, copied back only on success.
bool rawOperation(EVP_PKEY* key, uint8_t* block, int length, bool encrypt)
{
    PkeyCtxPtr ctx(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
    if (!ctx)
        return false;
    const bool ready = encrypt ? EVP_PKEY_encrypt_init(ctx.get()) > 0 : EVP_PKEY_decrypt_init(ctx.get()) > 0;
    if (!ready || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_NO_PADDING) <= 0) {
        ERR_clear_error();
        return false;
    }
    // OpenSSL writes into a separate buffer, so a failed operation can't leave the caller's block
    // half overwritten.
    std::vector<uint8_t> out(static_cast<size_t>(length));
    // Goes in as the room available and comes back as the bytes written; anything but a full block
    // counts as failure.
    size_t outLength = out.size();
    const int result = encrypt ? EVP_PKEY_encrypt(ctx.get(), out.data(), &outLength, block, out.size())
                               : EVP_PKEY_decrypt(ctx.get(), out.data(), &outLength, block, out.size());
    if (result <= 0 || outLength != out.size()) {
        ERR_clear_error();
        return false;
    }
    std::memcpy(block, out.data(), out.size());
    return true;
}

} // namespace

RsaKey::~RsaKey()
{
    clear();
}

void RsaKey::clear()
{
    // EVP_PKEY_free accepts null, so clearing an empty or already cleared key does nothing.
    EVP_PKEY_free(m_public);
    EVP_PKEY_free(m_private);
    m_public = nullptr;
    m_private = nullptr;
    m_n.clear();
    m_e.clear();
    m_size = 0;
}

void RsaKey::setPublicKey(const std::string& n, const std::string& e)
{
    const BnPtr modulus = parseDecimal(n, "n");
    const BnPtr exponent = parseDecimal(e, "e");
    if (BN_is_zero(modulus.get()) || BN_is_zero(exponent.get()))
        throw stdext::exception("rsa key refused: zero modulus or exponent");
    if (BN_num_bits(modulus.get()) > RsaKey::kMaxModulusBits)
        throw stdext::exception("rsa key refused: a modulus of {} bits is above the {} bits a block can be sealed with",
                                BN_num_bits(modulus.get()), RsaKey::kMaxModulusBits);

    ParamBldPtr bld(OSSL_PARAM_BLD_new());
    if (!bld)
        throw stdext::exception("rsa key refused: {}", opensslError());
    pushBn(bld.get(), OSSL_PKEY_PARAM_RSA_N, modulus.get());
    pushBn(bld.get(), OSSL_PKEY_PARAM_RSA_E, exponent.get());
    // The last step that can refuse the key. Calling clear() any earlier would lose the previous
    // key when this throws.
    EVP_PKEY* key = buildKey(bld.get(), EVP_PKEY_PUBLIC_KEY);

    clear();
    m_public = key;
    m_n = n;
    m_e = e;
    // Rounded up to whole bytes: a modulus of 1024 bits gives 128, one of 1025 bits gives 129.
    m_size = BN_num_bytes(modulus.get());
}

void RsaKey::setPrivateKey(const std::string& p, const std::string& q, const std::string& d)
{
    if (!m_public)
        throw stdext::exception("rsa key: the public key must be set before the private key");
    // Parsed again from the kept texts, so the private key carries the same modulus and exponent
    // as the public one.
    const BnPtr n = parseDecimal(m_n, "n");
    const BnPtr e = parseDecimal(m_e, "e");
    const BnPtr bp = parseDecimal(p, "p");
    const BnPtr bq = parseDecimal(q, "q");
    const BnPtr bd = parseDecimal(d, "d");

    // A private part that does not belong to the modulus would decipher into garbage without notice.
    const BnCtxPtr ctx(BN_CTX_new());
    const BnPtr product(BN_new());
    const BnPtr dmp1(BN_new());
    const BnPtr dmq1(BN_new());
    const BnPtr iqmp(BN_new());
    // Copies, because BN_sub_word below works in place and p and q themselves are still needed for
    // the key.
    const BnPtr p1(BN_dup(bp.get()));
    const BnPtr q1(BN_dup(bq.get()));
    if (!ctx || !product || !dmp1 || !dmq1 || !iqmp || !p1 || !q1)
        throw stdext::exception("rsa key refused: {}", opensslError());
    // With p = 61 and q = 53 the modulus must be 3233. Only the factors are compared here; d takes
    // no part in this test.
    if (!BN_mul(product.get(), bp.get(), bq.get(), ctx.get()) || BN_cmp(product.get(), n.get()) != 0)
        throw stdext::exception("rsa key refused: p * q is not the modulus");

    // The CRT parameters let OpenSSL decipher with the fast method.
    if (!BN_sub_word(p1.get(), 1) || !BN_sub_word(q1.get(), 1) ||
        !BN_mod(dmp1.get(), bd.get(), p1.get(), ctx.get()) || !BN_mod(dmq1.get(), bd.get(), q1.get(), ctx.get()) ||
        !BN_mod_inverse(iqmp.get(), bq.get(), bp.get(), ctx.get()))
        throw stdext::exception("rsa key refused: {}", opensslError());

    // For p = 61, q = 53 and d = 2753 the derived values are 2753 mod 60 = 53, 2753 mod 52 = 49,
    // and 38 as the inverse of 53 modulo 61.
    ParamBldPtr bld(OSSL_PARAM_BLD_new());
    if (!bld)
        throw stdext::exception("rsa key refused: {}", opensslError());
    pushBn(bld.get(), OSSL_PKEY_PARAM_RSA_N, n.get());
    pushBn(bld.get(), OSSL_PKEY_PARAM_RSA_E, e.get());
    pushBn(bld.get(), OSSL_PKEY_PARAM_RSA_D, bd.get());
    pushBn(bld.get(), OSSL_PKEY_PARAM_RSA_FACTOR1, bp.get());
    pushBn(bld.get(), OSSL_PKEY_PARAM_RSA_FACTOR2, bq.get());
    pushBn(bld.get(), OSSL_PKEY_PARAM_RSA_EXPONENT1, dmp1.get());
    pushBn(bld.get(), OSSL_PKEY_PARAM_RSA_EXPONENT2, dmq1.get());
    pushBn(bld.get(), OSSL_PKEY_PARAM_RSA_COEFFICIENT1, iqmp.get());
    EVP_PKEY* key = buildKey(bld.get(), EVP_PKEY_KEYPAIR);

    // Replaced only once the new key exists; m_size stays, as the modulus is the same.
    EVP_PKEY_free(m_private);
    m_private = key;
}

bool RsaKey::encrypt(uint8_t* block, int length) const
{
    if (!m_public)
        throw stdext::exception("rsa encryption: no public key is set");
    // rawOperation sizes its output and reads its input by length, so a wrong length has to be
    // stopped here.
    if (length != m_size)
        return false;
    return rawOperation(m_public, block, length, true);
}

bool RsaKey::decrypt(uint8_t* block, int length) const
{
    if (!m_private)
        throw stdext::exception("rsa decryption: no private key is set");
    // m_size comes from the public key but holds for the private one too: setPrivateKey requires
    // the same modulus, and setPublicKey drops the old private key.
    if (length != m_size)
        return false;
    return rawOperation(m_private, block, length, false);
}
