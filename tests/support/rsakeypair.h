// An RSA key pair the test side makes and uses with OpenSSL directly: its public half as the decimal
// texts the client's key setter takes, and raw (unpadded) decryption for the server's side.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct evp_pkey_st;

class RsaKeyPair
{
public:
    // One 1024-bit pair per test run.
    static const RsaKeyPair& get();

    const std::string& modulus() const { return m_n; }
    const std::string& exponent() const { return m_e; }
    int size() const { return m_size; }
    // Raw decryption of exactly size() bytes; throws std::runtime_error when OpenSSL refuses.
    std::vector<uint8_t> decrypt(const std::vector<uint8_t>& block) const;

private:
    RsaKeyPair();

    evp_pkey_st* m_key = nullptr;
    std::string m_n;
    std::string m_e;
    int m_size = 0;
};
