// CRC-32 and SHA-256 texts, computed by zlib and OpenSSL.
#include "resources/checksums.h"

#include <array>
#include <cctype>
#include <fstream>
#include <memory>

#include <fmt/format.h>
#include <absl/strings/escaping.h>
#include <openssl/evp.h>
#include <zlib.h>

namespace {

// Turns bytes into hexadecimal checksum text and compares such texts. Both SHA-256 functions share
// one path: a context is created, fed with data and finished into text, with an empty string
// standing for failure at any step.
constexpr size_t kFileReadBlock = 64 * 1024;

using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

DigestContext newSha256()
{
    DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // A context that fails to initialise is released here, so callers need only one null test.
    if (context && EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        context.reset();
    return context;
}

std::string finish(EVP_MD_CTX* context)
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest;
    unsigned int length = 0;
    if (EVP_DigestFinal_ex(context, digest.data(), &length) != 1)
        return {};
    return absl::BytesToHexString(absl::string_view(reinterpret_cast<const char*>(digest.data()), length));
}

} // namespace

namespace stdext {

std::string crc32Text(std::string_view data)
{
    // crc32_z takes a size_t length, so inputs over 4 GiB are not cut to 32 bits.
    const uLong crc = crc32_z(0L, reinterpret_cast<const Bytef*>(data.data()), data.size());
    return fmt::format("{:x}", static_cast<uint32_t>(crc));
}

std::string sha256Text(std::string_view data)
{
    const DigestContext context = newSha256();
    if (!context || EVP_DigestUpdate(context.get(), data.data(), data.size()) != 1)
        return {};
    return finish(context.get());
}

std::string fileSha256Text(const std::string& realPath)
{
    std::ifstream in(realPath, std::ios::binary);
    const DigestContext context = newSha256();
    if (!in || !context)
        return {};
    std::array<char, kFileReadBlock> block;
    // The last, short read sets the fail state but its bytes are still hashed: 100000 bytes arrive
    // as 65536 and then 34464.
    while (in) {
        in.read(block.data(), block.size());
        const std::streamsize got = in.gcount();
        if (got > 0 && EVP_DigestUpdate(context.get(), block.data(), static_cast<size_t>(got)) != 1)
            return {};
    }
    // Reaching the end sets only eofbit and failbit, while badbit means the data is incomplete.
    if (in.bad())
        return {};
    return finish(context.get());
}

bool sameSha256(std::string_view a, std::string_view b)
{
    // Two failed digests are both empty and must not count as a match.
    if (a.empty() || a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

} // namespace stdext
