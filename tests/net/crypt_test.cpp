// The crypt utilities: UUIDs, digests, values sealed under the per-user key file, the machine UUID
// across runs, and the RSA key.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>


#include <absl/strings/escaping.h>

#include "core/exception.h"
#include "net/crypt.h"
#include "nettesthelpers.h"
#include "platform/tempdir.h"
#include "testrsakey.h"

namespace fs = std::filesystem;

namespace {

using nettest::expectFailure;


// Where the per-user key lives below a test's private folder.
fs::path keyFile(const TempDir& dir) { return dir / Crypt::kKeyFileName; }

MachineIdentity defaultIdentity()
{
    return {"veskar", "Test CPU @ 3.00GHz", "Linux", "/home/user/.local/share/veskar/"};
}

// One run of the program: a Crypt with the key directory and machine identity of that run.
class CryptRun
{
public:
    CryptRun(const fs::path& dir, MachineIdentity identity = defaultIdentity())
    {
        crypt.setKeyDirectory(dir.string());
        crypt.setIdentitySource([identity] { return identity; });
    }
    Crypt crypt;
};

TEST(CryptUuid, GeneratedUuidsAreRandomVersion4Texts)
{
    Crypt crypt;
    const std::regex pattern("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i) {
        const std::string uuid = crypt.genUUID();
        ASSERT_EQ(uuid.size(), 36u);
        EXPECT_TRUE(std::regex_match(uuid, pattern)) << uuid;
        EXPECT_EQ(uuid[14], '4');
        EXPECT_NE(std::string("89ab").find(uuid[19]), std::string::npos) << uuid;
        seen.insert(uuid);
    }
    EXPECT_EQ(seen.size(), 200u);
}

TEST(CryptUuid, ParsesTheTextFormsAndRefusesTheRest)
{
    const Crypt::Uuid expected = {0x12, 0x3e, 0x45, 0x67, 0xe8, 0x9b, 0x12, 0xd3,
                                  0xa4, 0x56, 0x42, 0x66, 0x14, 0x17, 0x40, 0x00};
    for (const char* text : {"123e4567-e89b-12d3-a456-426614174000", "{123e4567-e89b-12d3-a456-426614174000}",
                             "123E4567-E89B-12D3-A456-426614174000", "123e4567e89b12d3a456426614174000",
                             "1-2-3e4567e89b12d3a456426614174000--"}) {
        EXPECT_EQ(Crypt::parseUuid(text), expected) << text;
    }
    EXPECT_EQ(Crypt::uuidToString(expected), "123e4567-e89b-12d3-a456-426614174000");

    for (const char* text : {"", "123e4567-e89b-12d3-a456-42661417400", "123e4567-e89b-12d3-a456-4266141740000",
                             "123e4567-e89b-12d3-a456-42661417400g", "{123e4567-e89b-12d3-a456-426614174000",
                             "123e4567-e89b-12d3-a456-426614174000-00", "zzzzzzzz-zzzz-zzzz-zzzz-zzzzzzzzzzzz"}) {
        EXPECT_THROW(Crypt::parseUuid(text), stdext::exception) << text;
    }
}

TEST(CryptDigest, Crc32IsHexadecimalWithoutLeadingZeros)
{
    struct Case
    {
        std::string data;
        bool upper;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"", false, "0"},
        {"123456789", false, "cbf43926"},
        {"123456789", true, "CBF43926"},
        {"v31", false, "a88a8fa"}, // below 0x10000000: seven digits
        {std::string("\0\0\0", 3), false, "ff41d912"},
    };
    Crypt crypt;
    for (const Case& c : cases)
        EXPECT_EQ(crypt.crc32(c.data, c.upper), c.expected) << c.data;
}

TEST(CryptDigest, Sha256IsAlways64LowerCaseDigits)
{
    struct Case
    {
        std::string data;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"d308", "00c987ee4781cba079b99798f691b0364bf5b02adbfbb60f0b08bdae67206e00"}, // leading zero byte
    };
    Crypt crypt;
    for (const Case& c : cases)
        EXPECT_EQ(crypt.sha256(c.data), c.expected) << c.data;
}

class CryptStorageTest : public ::testing::Test
{
protected:
    TempDir dir;
};

TEST_F(CryptStorageTest, ValuesRoundTripWithTheSameFlag)
{
    CryptRun run(dir.path());
    const std::vector<std::string> values = {"", "secret", std::string("nul\0inside", 10), std::string(5000, 'q'),
                                             "\xff\xfe utf8 \xc3\xa9"};
    for (const bool machineBound : {true, false}) {
        for (const std::string& value : values) {
            const std::string text = run.crypt.encrypt(value, machineBound);
            std::string decoded;
            EXPECT_TRUE(absl::Base64Unescape(text, &decoded)) << "stored text is base64";
            EXPECT_EQ(run.crypt.decrypt(text, machineBound), value);
            // The value does not appear in what is stored.
            if (value.size() > 3) {
                EXPECT_EQ(decoded.find(value), std::string::npos);
            }
        }
    }
    // Each sealing draws a new nonce.
    EXPECT_NE(run.crypt.encrypt("same", true), run.crypt.encrypt("same", true));
}

TEST_F(CryptStorageTest, KeyFileIsCreatedForTheUserOnly)
{
    CryptRun run(dir.path());
    EXPECT_FALSE(fs::exists(keyFile(dir)));
    run.crypt.encrypt("x", true);
    ASSERT_TRUE(fs::is_regular_file(keyFile(dir)));
    EXPECT_EQ(fs::file_size(keyFile(dir)), Crypt::kKeySize);
    EXPECT_EQ(fileMode(keyFile(dir)), 0600u);
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST_F(CryptStorageTest, StoredValuesAreBoundToTheirContext)
{
    CryptRun original(dir.path());
    original.crypt.setMachineUUID(original.crypt.getMachineUUID());
    const std::string bound = original.crypt.encrypt("password", true);
    const std::string unbound = original.crypt.encrypt("password", false);

    EXPECT_EQ(original.crypt.decrypt(bound, false), "") << "machine-bound text read with the fixed namespace";
    EXPECT_EQ(original.crypt.decrypt(unbound, true), "") << "fixed-namespace text read as machine-bound";

    struct Case
    {
        const char* what;
        MachineIdentity identity;
    };
    const MachineIdentity base = defaultIdentity();
    const std::vector<Case> cases = {
        {"compact name", {"other", base.cpuName, base.osName, base.userDir}},
        {"processor", {base.compactName, "Other CPU", base.osName, base.userDir}},
        {"OS name", {base.compactName, base.cpuName, "FreeBSD", base.userDir}},
        {"user directory", {base.compactName, base.cpuName, base.osName, "/home/other/"}},
        // Text moved from one part to the next is another identity, not the same concatenation.
        {"shifted parts", {base.compactName + "T", base.cpuName.substr(1), base.osName, base.userDir}},
    };
    for (const Case& c : cases) {
        CryptRun other(dir.path(), c.identity);
        EXPECT_EQ(other.crypt.decrypt(unbound, false), "") << c.what;
    }

    // Same identity and key file, another machine UUID.
    CryptRun otherMachine(dir.path());
    otherMachine.crypt.getMachineUUID();
    EXPECT_EQ(otherMachine.crypt.decrypt(bound, true), "");
    EXPECT_EQ(otherMachine.crypt.decrypt(unbound, false), "password");
}

TEST_F(CryptStorageTest, DamagedTextsDecryptToNothing)
{
    CryptRun run(dir.path());
    const std::string text = run.crypt.encrypt("value", true);
    std::string raw;
    ASSERT_TRUE(absl::Base64Unescape(text, &raw));

    std::vector<std::string> damaged = {"", "not base64!", "AAAA", absl::Base64Escape(raw.substr(0, 27)),
                                        absl::Base64Escape(raw.substr(1)), absl::Base64Escape(raw + "x")};
    for (size_t i = 0; i < raw.size(); i += 5) {
        std::string flipped = raw;
        flipped[i] = static_cast<char>(flipped[i] ^ 0x01);
        damaged.push_back(absl::Base64Escape(flipped));
    }
    for (const std::string& t : damaged)
        EXPECT_EQ(run.crypt.decrypt(t, true), "") << t;
}

TEST_F(CryptStorageTest, AnotherKeyFileCannotReadTheValues)
{
    TempDir otherDir;
    CryptRun first(dir.path());
    CryptRun second(otherDir.path());
    const std::string text = first.crypt.encrypt("value", false);
    EXPECT_EQ(second.crypt.decrypt(text, false), "");
    EXPECT_NE(readRealFile(keyFile(dir)), readRealFile(keyFile(otherDir)));
}

TEST_F(CryptStorageTest, MachineUuidCarriesValuesOverToTheNextRun)
{
    std::string stored;
    std::string value;
    {
        CryptRun firstRun(dir.path());
        stored = firstRun.crypt.getMachineUUID();
        EXPECT_EQ(firstRun.crypt.getMachineUUID(), stored) << "same text on repeated calls";
        const std::string uuid = firstRun.crypt.decrypt(stored, false);
        EXPECT_NO_THROW(Crypt::parseUuid(uuid)) << uuid;
        value = firstRun.crypt.encrypt("remembered", true);
    }
    CryptRun nextRun(dir.path());
    EXPECT_EQ(nextRun.crypt.decrypt(value, true), "") << "before the machine UUID is restored";
    ASSERT_TRUE(nextRun.crypt.setMachineUUID(stored));
    EXPECT_EQ(nextRun.crypt.decrypt(value, true), "remembered");
    EXPECT_EQ(nextRun.crypt.getMachineUUID(), stored);

    // A run that does not restore it makes a machine UUID of its own.
    CryptRun freshRun(dir.path());
    EXPECT_NE(freshRun.crypt.decrypt(freshRun.crypt.getMachineUUID(), false), freshRun.crypt.decrypt(stored, false));
}

TEST_F(CryptStorageTest, SetMachineUuidRefusesWhatIsNotAStoredUuid)
{
    CryptRun run(dir.path());
    EXPECT_FALSE(run.crypt.setMachineUUID(""));
    EXPECT_FALSE(run.crypt.setMachineUUID("garbage"));
    EXPECT_FALSE(run.crypt.setMachineUUID(run.crypt.encrypt(run.crypt.genUUID(), true))) << "wrong namespace";
    EXPECT_FALSE(run.crypt.setMachineUUID(run.crypt.encrypt("short", false)));
    // 36 characters that decrypt fine but are no UUID: an error, not a quiet false.
    const std::string notUuid = run.crypt.encrypt("zzzzzzzz-zzzz-zzzz-zzzz-zzzzzzzzzzzz", false);
    EXPECT_THROW(run.crypt.setMachineUUID(notUuid), stdext::exception);
    // Upper case is accepted; the text handed in is what getMachineUUID hands out again.
    const std::string upper = run.crypt.encrypt("123E4567-E89B-12D3-A456-426614174000", false);
    ASSERT_TRUE(run.crypt.setMachineUUID(upper));
    EXPECT_EQ(run.crypt.getMachineUUID(), upper);
}

TEST_F(CryptStorageTest, AnExistingKeyFileIsReadAndTightened)
{
    std::string text;
    {
        CryptRun run(dir.path());
        text = run.crypt.encrypt("kept", false);
    }
    const std::string key = readRealFile(keyFile(dir));
    fs::permissions(keyFile(dir), fs::perms(0644));
    CryptRun later(dir.path());
    EXPECT_EQ(later.crypt.decrypt(text, false), "kept");
    EXPECT_EQ(fileMode(keyFile(dir)), 0600u);
    EXPECT_EQ(readRealFile(keyFile(dir)), key);
}

TEST_F(CryptStorageTest, AnUnusableKeyFileIsReportedAndLeftAlone)
{
    struct Case
    {
        const char* what;
        std::function<void(const fs::path&)> make;
    };
    const std::vector<Case> cases = {
        {"short file", [](const fs::path& p) { std::ofstream(p) << "short"; }},
        {"directory", [](const fs::path& p) { fs::create_directory(p); }},
        {"symbolic link", [](const fs::path& p) {
             std::ofstream(p.string() + ".target") << std::string(Crypt::kKeySize, 'k');
             fs::create_symlink(p.string() + ".target", p);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir caseDir;
        c.make(keyFile(caseDir));
        const auto before = fs::symlink_status(keyFile(caseDir)).type();
        CryptRun run(caseDir.path());
        expectFailure([&] { run.crypt.encrypt("v", true); },
                      "Crypt::encrypt: no usable key file 'crypt.key' in the write directory");
        EXPECT_EQ(run.crypt.decrypt("AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA", true), "");
        EXPECT_EQ(fs::symlink_status(keyFile(caseDir)).type(), before);
    }
}

TEST_F(CryptStorageTest, NoKeyDirectoryIsReported)
{
    Crypt crypt;
    expectFailure([&] { crypt.encrypt("v", false); },
                  "Crypt::encrypt: no usable key file 'crypt.key' in the write directory");
    expectFailure([&] { crypt.getMachineUUID(); },
                  "Crypt::encrypt: no usable key file 'crypt.key' in the write directory");
    EXPECT_EQ(crypt.decrypt("AAAA", false), "");
    EXPECT_FALSE(crypt.setMachineUUID("AAAA"));

    CryptRun missing(dir.path() / "does-not-exist");
    EXPECT_THROW(missing.crypt.encrypt("v", false), stdext::exception);
}

TEST_F(CryptStorageTest, ConcurrentFirstUsesAgreeOnOneKey)
{
    // Separate objects share the folder as two processes would; each must end up with the one key.
    constexpr int kThreads = 8;
    std::vector<std::unique_ptr<CryptRun>> runs;
    for (int i = 0; i < kThreads; ++i)
        runs.push_back(std::make_unique<CryptRun>(dir.path()));
    std::vector<std::string> texts(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&, i] { texts[i] = runs[i]->crypt.encrypt("v" + std::to_string(i), false); });
    for (auto& t : threads)
        t.join();
    CryptRun reader(dir.path());
    for (int i = 0; i < kThreads; ++i)
        EXPECT_EQ(reader.crypt.decrypt(texts[i], false), "v" + std::to_string(i));
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

class CryptRsaTest : public ::testing::Test
{
protected:
    Crypt crypt;
    const TestRsaKey& key = TestRsaKey::get();
};

TEST_F(CryptRsaTest, NoKeyMeansSizeZeroAndClearErrors)
{
    EXPECT_EQ(crypt.rsaGetSize(), 0);
    uint8_t block[128] = {};
    expectFailure([&] { crypt.rsaEncrypt(block, 128); }, "rsa encryption: no public key is set");
    expectFailure([&] { crypt.rsaDecrypt(block, 128); }, "rsa decryption: no private key is set");
    expectFailure([&] { crypt.rsaSetPrivateKey(key.p, key.q, key.d); },
                  "rsa key: the public key must be set before the private key");
}

TEST_F(CryptRsaTest, RawBlocksRoundTrip)
{
    crypt.rsaSetPublicKey(key.n, key.e);
    EXPECT_EQ(crypt.rsaGetSize(), 128);
    std::vector<uint8_t> block(128);
    for (size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<uint8_t>(i * 7 + 1);
    block[0] = 0;
    const std::vector<uint8_t> plain = block;
    ASSERT_TRUE(crypt.rsaEncrypt(block.data(), 128));
    EXPECT_NE(block, plain);
    expectFailure([&] { crypt.rsaDecrypt(block.data(), 128); }, "rsa decryption: no private key is set");

    crypt.rsaSetPrivateKey(key.p, key.q, key.d);
    ASSERT_TRUE(crypt.rsaDecrypt(block.data(), 128));
    EXPECT_EQ(block, plain);
}

TEST_F(CryptRsaTest, RefusedBlocksAreReportedAndLeftAsTheyWere)
{
    TestRsaKey::install(crypt);
    std::vector<uint8_t> high(128, 0xFF);
    const std::vector<uint8_t> before = high;
    EXPECT_FALSE(crypt.rsaEncrypt(high.data(), 128));
    EXPECT_FALSE(crypt.rsaDecrypt(high.data(), 128));
    EXPECT_EQ(high, before);
    std::vector<uint8_t> small(64, 0);
    EXPECT_FALSE(crypt.rsaEncrypt(small.data(), 64));
    EXPECT_FALSE(crypt.rsaDecrypt(small.data(), 64));
}

TEST_F(CryptRsaTest, KeyWhoseBlocksCannotBeSealedIsRefusedWhenSet)
{
    struct Case
    {
        std::string n;
        bool accepted;
        int size;
    };
    // 10^k - 1 is odd and has ceil(k * log2(10)) bits: 4932 nines are 16384 bits, 4933 nines 16387.
    const Case cases[] = {
        {std::string(4932, '9'), true, 2048},
        {std::string(4933, '9'), false, 0},
        {"1" + std::string(6000, '0'), false, 0},
    };
    for (const Case& c : cases) {
        crypt.rsaSetPublicKey(key.n, key.e);
        if (!c.accepted) {
            EXPECT_THROW(crypt.rsaSetPublicKey(c.n, "65537"), stdext::exception) << c.n.size() << " digits";
            EXPECT_EQ(crypt.rsaGetSize(), 128) << "a refused key leaves the one set before";
            continue;
        }
        crypt.rsaSetPublicKey(c.n, "65537");
        ASSERT_EQ(crypt.rsaGetSize(), c.size);
        std::vector<uint8_t> block(static_cast<size_t>(c.size), 0);
        block.back() = 2;
        EXPECT_TRUE(crypt.rsaEncrypt(block.data(), c.size)) << "every accepted key must seal its blocks";
    }
}

TEST_F(CryptRsaTest, KeyTextsMustBeDecimalNumbersOfOneKey)
{
    for (const std::string& bad : {std::string(""), std::string("12ab"), std::string("-65537"), std::string("0x10001"),
                                   std::string(" 65537")}) {
        EXPECT_THROW(crypt.rsaSetPublicKey(key.n, bad), stdext::exception) << "'" << bad << "'";
    }
    EXPECT_THROW(crypt.rsaSetPublicKey("0", "65537"), stdext::exception);
    EXPECT_EQ(crypt.rsaGetSize(), 0) << "a refused key leaves none set";

    crypt.rsaSetPublicKey(key.n, key.e);
    expectFailure([&] { crypt.rsaSetPrivateKey(key.p, key.p, key.d); }, "rsa key refused: p * q is not the modulus");
    EXPECT_FALSE(crypt.rsaHasPrivateKey());
    crypt.rsaSetPrivateKey(key.p, key.q, key.d);
    EXPECT_TRUE(crypt.rsaHasPrivateKey());

    // A new public key drops the private part of the old one.
    crypt.rsaSetPublicKey(key.n, key.e);
    EXPECT_FALSE(crypt.rsaHasPrivateKey());
    EXPECT_TRUE(crypt.rsaHasPublicKey());
}

TEST_F(CryptRsaTest, AModulusSetsTheSize)
{
    // 2^1023 + 1 and 255 have 128 and 1 bytes.
    crypt.rsaSetPublicKey(std::string("8988465674311579538646525953945123668089884894711532863671504057886633790275048156635423866120376801") +
                              "0560056939935696678829394884407208311246423715319737062188883946712432742638151109800623047059726541" +
                              "476042502884419075341171231440736956555270413618581675255342293149119973622969239858152417678164812112068609",
                          "3");
    EXPECT_EQ(crypt.rsaGetSize(), 128);
    crypt.rsaSetPublicKey("255", "3");
    EXPECT_EQ(crypt.rsaGetSize(), 1);
    crypt.terminate();
    EXPECT_EQ(crypt.rsaGetSize(), 0);
}

} // namespace
