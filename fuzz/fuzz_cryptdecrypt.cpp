// Fuzzes reading sealed values back: texts come from settings files a user can edit, so any text must
// give either nothing or a value that was really sealed under this key, never a crash.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "net/crypt.h"
#include "platform/tempdir.h"

namespace {

constexpr std::string_view kSealedValue = "remembered password";

struct Sealer
{
    Sealer()
    {
        crypt.setKeyDirectory(folder.path().string());
        crypt.setIdentitySource([] { return MachineIdentity{"veskar", "Fuzz CPU", "Linux", "/home/fuzz/"}; });
        bound = crypt.encrypt(kSealedValue, true);
        unbound = crypt.encrypt(kSealedValue, false);
    }

    // Removed when the fuzzer exits.
    const TempFolderOwner folder{makeTempFolder("fuzz_cryptdecrypt-")};
    Crypt crypt;
    std::string bound;
    std::string unbound;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Sealer sealer;
    if (size == 0)
        return 0;
    // First byte: bit 0 picks the machine binding, bit 1 splices the input into a real sealed text.
    const bool machineBound = (data[0] & 1) != 0;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    if (data[0] & 2) {
        const std::string& sealed = machineBound ? sealer.bound : sealer.unbound;
        const size_t at = text.empty() ? 0 : static_cast<uint8_t>(text[0]) % (sealed.size() + 1);
        text = sealed.substr(0, at) + text + sealed.substr(at);
    }
    const std::string value = sealer.crypt.decrypt(text, machineBound);
    if (!value.empty() && value != kSealedValue)
        std::abort();
    return 0;
}
