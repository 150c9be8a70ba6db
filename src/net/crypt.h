// Small cryptographic services: UUIDs, the machine UUID, protected storage of values for scripts, the
// RSA key of the login block, CRC-32 and SHA-256 digests.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "net/rsa.h"

// What binds a stored value to this machine and account. The application fills the source at
// start-up from its compact name, the platform's processor and OS names and the user directory.
struct MachineIdentity
{
    std::string compactName;
    std::string cpuName;
    std::string osName;
    std::string userDir;
};

// The singleton g_crypt. The RSA key is set and used on the logic thread (scripts, the login packet).
// The digests, the UUID operations, encrypt and decrypt may be called from any thread: the machine
// UUID and the stored-value key (loaded once) are kept under a lock.
class Crypt
{
public:
    using Uuid = std::array<uint8_t, 16>;
    using IdentitySource = std::function<MachineIdentity()>;

    // The file in the key directory holding the random per-user key of stored values.
    static constexpr std::string_view kKeyFileName = "crypt.key";
    static constexpr size_t kKeySize = 32;

    Crypt();
    ~Crypt();
    Crypt(const Crypt&) = delete;
    Crypt& operator=(const Crypt&) = delete;

    void setIdentitySource(IdentitySource source);
    // The write directory that keeps the per-user key; the key is read or created at its first use.
    void setKeyDirectory(std::string directory);

    // A new random (version 4) UUID in text form.
    std::string genUUID();
    // Takes a text from getMachineUUID of an earlier run: false for an empty text or one that does not
    // decrypt to 36 characters; throws stdext::exception for 36 characters that are not a UUID.
    bool setMachineUUID(std::string_view text);
    // The machine UUID (made at the first call when none is set), encrypted for storage; the same text
    // on every call until the machine UUID, the key directory or the identity changes.
    std::string getMachineUUID();

    // Base64 text of the value sealed with AES-256-GCM under the per-user key, bound to this machine
    // and account (and to the machine UUID when machineBound). Throws when the key cannot be had.
    std::string encrypt(std::string_view value, bool machineBound);
    // The value, or "" for a malformed, damaged or foreign text, or when the key cannot be had.
    std::string decrypt(std::string_view text, bool machineBound);

    void rsaSetPublicKey(const std::string& n, const std::string& e) { m_rsa.setPublicKey(n, e); }
    void rsaSetPrivateKey(const std::string& p, const std::string& q, const std::string& d)
    {
        m_rsa.setPrivateKey(p, q, d);
    }
    // Forgets both halves of the key (a login packet then carries no RSA block).
    void rsaClear() { m_rsa.clear(); }
    int rsaGetSize() const { return m_rsa.size(); }
    bool rsaEncrypt(uint8_t* block, int length) const { return m_rsa.encrypt(block, length); }
    bool rsaDecrypt(uint8_t* block, int length) const { return m_rsa.decrypt(block, length); }
    bool rsaHasPublicKey() const { return m_rsa.hasPublicKey(); }
    bool rsaHasPrivateKey() const { return m_rsa.hasPrivateKey(); }

    // zlib's CRC-32 in hexadecimal without leading zeros.
    std::string crc32(std::string_view data, bool upperCase) const;
    // 64 lower-case hexadecimal digits, or "" when the digest fails.
    std::string sha256(std::string_view data) const;

    static std::string uuidToString(const Uuid& uuid);
    // Optional braces, either case, "-" anywhere; exactly 16 bytes. Throws stdext::exception.
    static Uuid parseUuid(std::string_view text);

    // Releases the RSA key and forgets the stored-value key.
    void terminate();

private:
    Uuid machineUuid();
    // The bytes a sealed value is bound to: the namespace UUID followed by the machine identity.
    std::string bindingData(const Uuid& space) const;
    // Loads or creates the per-user key; false when there is no key directory or the file is unusable.
    bool loadKey(std::array<uint8_t, kKeySize>& key);

    RsaKey m_rsa;
    IdentitySource m_identitySource;

    // Guards the machine UUID and the key state below.
    std::mutex m_keyMutex;
    Uuid m_machineUuid{};
    // The stored form handed out by getMachineUUID (or taken by setMachineUUID); "" until then.
    std::string m_machineUuidText;
    std::string m_keyDirectory;
    std::array<uint8_t, kKeySize> m_key{};
    bool m_keyLoaded = false;
};

extern Crypt g_crypt;
