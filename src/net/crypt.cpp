// UUIDs from the cryptographic random source, values sealed with AES-256-GCM under a per-user key file,
// and the CRC-32 and SHA-256 digests.
#include "net/crypt.h"

#include "core/stringutils.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <absl/strings/escaping.h>
#include <fmt/format.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <zlib.h>

#include "core/exception.h"

// Seals short values into Base64 text and opens them again, keeps the machine's UUID in that
// sealed form, and computes digests. encrypt() and decrypt() fetch the key through loadKey, which
// reads or creates the key file at first use, and pass it to seal() or open() with the data from
// bindingData. That data is authenticated but not stored, so a text opens only under the same key,
// UUID or namespace, and identity. The key directory must be set first, and the machine UUID must
// be in place before machine-bound values are sealed. m_keyMutex guards the key, the UUID and its
// cached text.
Crypt g_crypt;

namespace {

// 32 hex digits and 4 dashes, the form uuidToString produces and setMachineUUID insists on.
constexpr size_t kUuidTextLength = 36;
// The nonce length GCM uses by default in OpenSSL, so neither seal() nor open() sets one.
constexpr size_t kNonceSize = 12;
constexpr size_t kTagSize = 16;
// The cipher interface counts in int; stored values are far smaller.
constexpr size_t kMaxValueSize = 1u << 30;
constexpr mode_t kOwnerOnly = S_IRUSR | S_IWUSR;

// The namespace that binds the stored machine UUID itself; never change it, or stored texts of
// earlier runs can no longer be read.
constexpr Crypt::Uuid kStorageNamespace = {0x5c, 0x1e, 0x93, 0x0b, 0x7a, 0x42, 0x4e, 0x61,
                                           0x9d, 0x28, 0x03, 0xf4, 0xb6, 0x7d, 0x51, 0xa9};

// Set once per sealed text, so one key seals any number of values.
void randomBytes(uint8_t* out, size_t count)
{
    // The callers ask for a nonce, a key, a UUID or a file suffix, and none of them can go on with
    // predictable bytes, so a failure throws.
    if (RAND_bytes(out, static_cast<int>(count)) != 1)
        throw stdext::exception("the system's random source failed");
}

struct CipherCtxFree
{
    // Frees the context on every way out of seal() and open(), throws included; OpenSSL also
    // clears the key material it holds.
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using CipherCtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CipherCtxFree>;

// Layout of a sealed value: nonce, ciphertext (as long as the value), tag.
std::string seal(const std::array<uint8_t, Crypt::kKeySize>& key, std::string_view aad, std::string_view value)
{
    if (value.size() > kMaxValueSize || aad.size() > kMaxValueSize)
        throw stdext::exception("Crypt::encrypt: value too large");
    // A 36-character UUID gives 12 + 36 + 16 = 64 bytes, which encrypt() turns into 88 Base64
    // characters.
    std::string out(kNonceSize + value.size() + kTagSize, '\0');
    auto* bytes = reinterpret_cast<uint8_t*>(out.data());
    randomBytes(bytes, kNonceSize);

    CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
    int length = 0;
    // The order matters to GCM: key and nonce, then the binding data (a null output marks it as
    // authenticated only), then the value, and the tag only after the final step. The && chain
    // stops at the first failure, a null context included.
    const bool ok = ctx && EVP_EncryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), bytes) == 1 &&
                    EVP_EncryptUpdate(ctx.get(), nullptr, &length, reinterpret_cast<const uint8_t*>(aad.data()),
                                      static_cast<int>(aad.size())) == 1 &&
                    EVP_EncryptUpdate(ctx.get(), bytes + kNonceSize, &length,
                                      reinterpret_cast<const uint8_t*>(value.data()),
                                      static_cast<int>(value.size())) == 1 &&
                    EVP_EncryptFinal_ex(ctx.get(), bytes + kNonceSize + length, &length) == 1 &&
                    EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, kTagSize,
                                        bytes + kNonceSize + value.size()) == 1;
    if (!ok)
        throw stdext::exception("Crypt::encrypt: the cipher failed");
    return out;
}

// False when the text was not sealed with this key and binding, or was changed since.
bool open(const std::array<uint8_t, Crypt::kKeySize>& key, std::string_view aad, std::string_view sealed,
          std::string& value)
{
    // The smallest sealed text has 28 bytes, nonce and tag around an empty value. Checking this
    // first keeps the subtraction below from wrapping around.
    if (sealed.size() < kNonceSize + kTagSize || sealed.size() > kMaxValueSize || aad.size() > kMaxValueSize)
        return false;
    const auto* bytes = reinterpret_cast<const uint8_t*>(sealed.data());
    const size_t cipherLength = sealed.size() - kNonceSize - kTagSize;
    value.assign(cipherLength, '\0');
    uint8_t tag[kTagSize];
    // A local copy, because the control call that sets the tag takes a pointer to non-const data.
    std::memcpy(tag, bytes + kNonceSize + cipherLength, kTagSize);

    CipherCtxPtr ctx(EVP_CIPHER_CTX_new());
    int length = 0;
    // The tag has to be set before the final step, which is where it is compared.
    const bool ok = ctx && EVP_DecryptInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, key.data(), bytes) == 1 &&
                    EVP_DecryptUpdate(ctx.get(), nullptr, &length, reinterpret_cast<const uint8_t*>(aad.data()),
                                      static_cast<int>(aad.size())) == 1 &&
                    EVP_DecryptUpdate(ctx.get(), reinterpret_cast<uint8_t*>(value.data()), &length,
                                      bytes + kNonceSize, static_cast<int>(cipherLength)) == 1 &&
                    EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, kTagSize, tag) == 1 &&
                    EVP_DecryptFinal_ex(ctx.get(), reinterpret_cast<uint8_t*>(value.data()) + length, &length) == 1;
    if (!ok) {
        // The update step has already written decrypted bytes before the tag was checked, so on
        // failure they are wiped and the caller gets an empty string.
        OPENSSL_cleanse(value.data(), value.size());
        value.clear();
    }
    return ok;
}

std::string hexDigits(const uint8_t* bytes, size_t count)
{
    return absl::BytesToHexString(absl::string_view(reinterpret_cast<const char*>(bytes), count));
}

// File descriptor that closes itself.
class Fd
{
public:
    explicit Fd(int fd) : m_fd(fd) {}
    ~Fd()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // A copy would close the same descriptor twice, and by then the number might belong to another
    // file.
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

bool readAll(int fd, uint8_t* out, size_t count)
{
    // read() may deliver fewer bytes than asked for, so the loop goes on with the rest. An
    // interrupted call is repeated; end of file before count bytes is a failure.
    while (count > 0) {
        const ssize_t n = ::read(fd, out, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        out += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

bool writeAll(int fd, const uint8_t* data, size_t count)
{
    // Goes on after a partial write in the same way, until all bytes are handed over or an error
    // occurs.
    while (count > 0) {
        const ssize_t n = ::write(fd, data, count);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

enum class KeyFile
{
    Read,
    // The only state that lets loadKey create a key.
    Missing,
    // Something is there but cannot be used, or creating a key failed. An existing file is never
    // replaced, since a new key would make the texts sealed under the old one unreadable.
    Unusable,
};

// Accepts only a regular file of the user, of exactly the key size; tightens loose permissions.
KeyFile readKeyFile(const std::string& path, std::array<uint8_t, Crypt::kKeySize>& key)
{
    // O_NOFOLLOW makes open() fail when the last part of the path is a symbolic link, which counts
    // as Unusable. A missing directory also gives ENOENT and so Missing; createKeyFile then fails
    // to open its temporary file.
    Fd fd(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (fd.get() < 0)
        return errno == ENOENT ? KeyFile::Missing : KeyFile::Unusable;
    struct stat st{};
    // The checks use the open descriptor and not the path, so the file that is checked is the one
    // that is read.
    if (::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        st.st_size != static_cast<off_t>(Crypt::kKeySize))
        return KeyFile::Unusable;
    // Mode 0644 has bits for group and others and is set to 0600; 0400 has none and stays as it
    // is.
    if ((st.st_mode & (S_IRWXG | S_IRWXO)) != 0 && ::fchmod(fd.get(), kOwnerOnly) != 0)
        return KeyFile::Unusable;
    return readAll(fd.get(), key.data(), key.size()) ? KeyFile::Read : KeyFile::Unusable;
}

// Writes a new key under a private temporary name and links it into place, so that no reader ever
// sees a partial file and a key made by another process at the same time is never replaced.
KeyFile createKeyFile(const std::string& path, std::array<uint8_t, Crypt::kKeySize>& key)
{
    uint8_t suffix[8];
    randomBytes(suffix, sizeof(suffix));
    const std::string temporary = path + "." + hexDigits(suffix, sizeof(suffix)) + ".tmp";

    randomBytes(key.data(), key.size());
    bool written = false;
    {
        Fd fd(::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kOwnerOnly));
        if (fd.get() < 0)
            return KeyFile::Unusable;
        // The mode given to open() is reduced by the umask, so it is set again explicitly. fsync
        // comes before the link, so the final name does not appear before the key has been
        // flushed.
        written = ::fchmod(fd.get(), kOwnerOnly) == 0 && writeAll(fd.get(), key.data(), key.size()) &&
                  ::fsync(fd.get()) == 0;
    }
    // link() fails with EEXIST when the name is already taken, whereas rename() would replace the
    // file.
    const bool linked = written && ::link(temporary.c_str(), path.c_str()) == 0;
    // Saved at once, because the unlink that follows may change errno.
    const int linkError = errno;
    ::unlink(temporary.c_str());
    if (linked)
        return KeyFile::Read;
    OPENSSL_cleanse(key.data(), key.size());
    // Another process created the file first. Its key is read and used, so both seal with the same
    // one. Without the test of written, errno could stem from an earlier step.
    if (written && linkError == EEXIST)
        return readKeyFile(path, key);
    return KeyFile::Unusable;
}

} // namespace

// OpenSSL is initialised while g_crypt is being constructed, so its exit handler runs after
// ~Crypt and the key is released while OpenSSL still works.
Crypt::Crypt()
{
    OPENSSL_init_crypto(0, nullptr);
}

Crypt::~Crypt()
{
    terminate();
}

void Crypt::terminate()
{
    m_rsa.clear();
    std::lock_guard lock(m_keyMutex);
    OPENSSL_cleanse(m_key.data(), m_key.size());
    // The next encrypt() or decrypt() reads the key file again, as the directory is kept. The
    // machine UUID is kept too; only its sealed text is dropped.
    m_keyLoaded = false;
    m_machineUuidText.clear();
}

void Crypt::setIdentitySource(IdentitySource source)
{
    m_identitySource = std::move(source);
    std::lock_guard lock(m_keyMutex);
    // The cached text was sealed with the old identity in its binding and would no longer open
    // under the new one.
    m_machineUuidText.clear();
}

void Crypt::setKeyDirectory(std::string directory)
{
    std::lock_guard lock(m_keyMutex);
    // Setting the same directory again keeps the loaded key and the cached text.
    if (directory == m_keyDirectory)
        return;
    m_keyDirectory = std::move(directory);
    // The old key belongs to the old directory. The new one is loaded at the next use, and the
    // machine UUID is then sealed anew under it.
    OPENSSL_cleanse(m_key.data(), m_key.size());
    m_keyLoaded = false;
    m_machineUuidText.clear();
}

bool Crypt::loadKey(std::array<uint8_t, kKeySize>& key)
{
    std::lock_guard lock(m_keyMutex);
    // A failure is not remembered: the next call tries the file again.
    if (!m_keyLoaded) {
        if (m_keyDirectory.empty())
            return false;
        std::string path = m_keyDirectory;
        if (path.back() != '/')
            path += '/';
        path += kKeyFileName;
        KeyFile state = readKeyFile(path, m_key);
        // This also happens for decrypt(), so even a first attempt to read a text leaves a key
        // file behind.
        if (state == KeyFile::Missing)
            state = createKeyFile(path, m_key);
        if (state != KeyFile::Read) {
            // A read that broke off may have left part of a key in m_key.
            OPENSSL_cleanse(m_key.data(), m_key.size());
            return false;
        }
        m_keyLoaded = true;
    }
    // The caller gets a copy and can run the cipher without holding the lock; it has to wipe that
    // copy itself.
    key = m_key;
    return true;
}

Crypt::Uuid Crypt::machineUuid()
{
    std::lock_guard lock(m_keyMutex);
    return m_machineUuid;
}

std::string Crypt::bindingData(const Uuid& space) const
{
    std::string data(reinterpret_cast<const char*>(space.data()), space.size());
    if (m_identitySource) {
        // The parts must keep their order and format, or texts sealed earlier no longer open. "ab"
        // and "c" give "2:ab1:c", while "a" and "bc" give "1:a2:bc".
        const MachineIdentity identity = m_identitySource();
        // Each part is length-prefixed, so that moving text from one part to the next changes the binding.
        for (const std::string* part : {&identity.compactName, &identity.cpuName, &identity.osName, &identity.userDir})
            data += fmt::format("{}:{}", part->size(), *part);
    }
    return data;
}

std::string Crypt::genUUID()
{
    Uuid uuid;
    randomBytes(uuid.data(), uuid.size());
    // The masks keep the random low bits: 0xFF becomes 0xBF here and 0x4F in byte 6.
    uuid[8] = static_cast<uint8_t>((uuid[8] & 0x3F) | 0x80); // RFC 4122 variant
    uuid[6] = static_cast<uint8_t>((uuid[6] & 0x0F) | 0x40); // version 4: random
    return uuidToString(uuid);
}

std::string Crypt::uuidToString(const Uuid& uuid)
{
    std::string hex = hexDigits(uuid.data(), uuid.size());
    // Cuts the 32 digits into groups of 8, 4, 4, 4 and 12.
    return fmt::format("{}-{}-{}-{}-{}", hex.substr(0, 8), hex.substr(8, 4), hex.substr(12, 4), hex.substr(16, 4),
                       hex.substr(20));
}

Crypt::Uuid Crypt::parseUuid(std::string_view text)
{
    // Braces are dropped only as a pair; a single one reaches the digit check and throws.
    if (text.size() >= 2 && text.front() == '{' && text.back() == '}')
        text = text.substr(1, text.size() - 2);
    Uuid uuid{};
    size_t count = 0;
    // Holds the first digit of a byte until the second arrives, and -1 when none is waiting. For
    // "3f" it holds 3, and then (3 << 4) | 15 stores 0x3F. Dashes are skipped wherever they stand.
    int high = -1;
    for (const char c : text) {
        if (c == '-')
            continue;
        const int value = stdext::hexDigitValue(c);
        // The second test refuses a further digit once all 16 bytes are filled, before anything is
        // written past the end.
        if (value < 0 || count == uuid.size())
            throw stdext::exception("invalid uuid '{}'", std::string(text));
        if (high < 0) {
            high = value;
        } else {
            uuid[count++] = static_cast<uint8_t>((high << 4) | value);
            high = -1;
        }
    }
    // Too few digits, or an odd one left over.
    if (count != uuid.size() || high >= 0)
        throw stdext::exception("invalid uuid '{}'", std::string(text));
    return uuid;
}

bool Crypt::setMachineUUID(std::string_view text)
{
    if (text.empty())
        return false;
    // The UUID cannot be bound to itself, so it is sealed under the fixed namespace. A text that
    // does not open comes back empty and fails the length check below.
    const std::string plain = decrypt(text, false);
    if (plain.size() != kUuidTextLength)
        return false;
    // Throws when the 36 characters are not a UUID; nothing has been changed by then.
    const Uuid uuid = parseUuid(plain);
    std::lock_guard lock(m_keyMutex);
    m_machineUuid = uuid;
    // Kept as given, so getMachineUUID() returns the very text that was passed in.
    m_machineUuidText = std::string(text);
    return true;
}

std::string Crypt::getMachineUUID()
{
    Uuid uuid;
    {
        std::lock_guard lock(m_keyMutex);
        if (!m_machineUuidText.empty())
            return m_machineUuidText;
        // A value equal to Uuid{} counts as not set, and a random UUID is made for it.
        if (m_machineUuid == Uuid{})
            m_machineUuid = parseUuid(genUUID());
        // Copied so that the lock can be released before encrypt(), which takes m_keyMutex itself
        // in loadKey.
        uuid = m_machineUuid;
    }
    // Sealing draws a new nonce each time; the first text is kept so that repeated calls agree and a
    // script can tell whether what it stored is still current.
    std::string text = encrypt(uuidToString(uuid), false);
    std::lock_guard lock(m_keyMutex);
    // The UUID was replaced while the lock was free; the text still fits the one read above but
    // must not be cached for the new one.
    if (m_machineUuid != uuid)
        return text;
    // If another thread has cached its text meanwhile, that one stays and both callers return it.
    if (m_machineUuidText.empty())
        m_machineUuidText = std::move(text);
    return m_machineUuidText;
}

std::string Crypt::encrypt(std::string_view value, bool machineBound)
{
    std::array<uint8_t, kKeySize> key;
    // Throws without a key, where decrypt() returns an empty string: a value that cannot be sealed
    // must not pass as stored.
    if (!loadKey(key))
        throw stdext::exception("Crypt::encrypt: no usable key file '{}' in the write directory", kKeyFileName);
    std::string sealed;
    try {
        sealed = seal(key, bindingData(machineBound ? machineUuid() : kStorageNamespace), value);
    } catch (...) {
        // The local key copy is wiped on the failing path too, before the exception goes on.
        OPENSSL_cleanse(key.data(), key.size());
        throw;
    }
    OPENSSL_cleanse(key.data(), key.size());
    return absl::Base64Escape(sealed);
}

std::string Crypt::decrypt(std::string_view text, bool machineBound)
{
    std::string sealed;
    if (!absl::Base64Unescape(absl::string_view(text.data(), text.size()), &sealed))
        return {};
    std::array<uint8_t, kKeySize> key;
    if (!loadKey(key))
        return {};
    std::string value;
    // The result is not checked because open() leaves value empty on failure. An empty return can
    // therefore also mean that an empty value was sealed.
    open(key, bindingData(machineBound ? machineUuid() : kStorageNamespace), sealed, value);
    OPENSSL_cleanse(key.data(), key.size());
    return value;
}

std::string Crypt::crc32(std::string_view data, bool upperCase) const
{
    // A null buffer makes zlib return its starting value, so empty data gives "0".
    uLong crc = ::crc32_z(0L, Z_NULL, 0);
    crc = ::crc32_z(crc, reinterpret_cast<const Bytef*>(data.data()), data.size());
    // Without leading zeros: a checksum of 0x0000ABCD gives "abcd", so the text can be shorter
    // than eight characters.
    return upperCase ? fmt::format("{:X}", crc) : fmt::format("{:x}", crc);
}

std::string Crypt::sha256(std::string_view data) const
{
    // Room for the largest digest OpenSSL has; SHA-256 fills 32 bytes, which become 64 hex
    // characters. A failure gives an empty string.
    uint8_t digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &length, EVP_sha256(), nullptr) != 1)
        return {};
    return hexDigits(digest, length);
}
