// The RSA key of the game protocol's login block and its two raw block operations, over OpenSSL's
// EVP interface.
#pragma once

#include <cstdint>
#include <string>

typedef struct evp_pkey_st EVP_PKEY;

// Set and used on the logic thread (scripts set it, the login packet and scripts use it).
class RsaKey
{
public:
    // The largest modulus OpenSSL operates on: a larger key would be accepted but every block of it
    // refused, so it is refused when set instead.
    static constexpr int kMaxModulusBits = 16384;

    RsaKey() = default;
    ~RsaKey();
    RsaKey(const RsaKey&) = delete;
    RsaKey& operator=(const RsaKey&) = delete;

    // Decimal texts. Setting a public key drops any private part of the previous key. Throws
    // stdext::exception for a text that is not a decimal number, a modulus above kMaxModulusBits or a
    // key OpenSSL refuses; the key set before stays then.
    void setPublicKey(const std::string& n, const std::string& e);
    // Needs the public key first; p * q must equal its modulus. Throws as above.
    void setPrivateKey(const std::string& p, const std::string& q, const std::string& d);

    bool hasPublicKey() const { return m_public != nullptr; }
    bool hasPrivateKey() const { return m_private != nullptr; }
    // The modulus size in bytes; 0 while no key is set.
    int size() const { return m_size; }

    // In place over exactly size() bytes, no padding scheme. Both throw stdext::exception when the
    // key they need is not set, and return false (the bytes unchanged) when OpenSSL refuses the block,
    // e.g. a block whose value is not below the modulus or a length other than size().
    bool encrypt(uint8_t* block, int length) const;
    bool decrypt(uint8_t* block, int length) const;

    void clear();

private:
    EVP_PKEY* m_public = nullptr;
    EVP_PKEY* m_private = nullptr;
    std::string m_n;
    std::string m_e;
    int m_size = 0;
};
