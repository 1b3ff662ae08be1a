// The installation key: RFC 6979's own test vector, the store's rules (a key made only where the store says there
// is none, never over one it cannot read), one key for threads that race at first use, the device identifier,
// and proofs that verify with the key in their header.
#include <gtest/gtest.h>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/sha.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <set>
#include <thread>

#include <nlohmann/json.hpp>

#include "morva-base/testing/scoped_env.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-scene/push/installation_key.h"
#include "pollox-client/tests/test_support.h"

namespace morva::scene {
namespace {

using base::json::Json;

// Takes two digits at a time, so "C9AF" gives the bytes 0xC9 and 0xAF. Empty text gives an empty
// vector, and a last digit without a partner is dropped. std::stoi throws on a pair that doesn't
// begin with a number, which fails the test that passed it.
std::vector<std::uint8_t> hex(std::string_view text) {
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
    out.push_back(static_cast<std::uint8_t>(std::stoi(std::string(text.substr(i, 2)), nullptr, 16)));
  }
  return out;
}

// A store that counts writes, and can be told to fail its reads.
class TestStore final : public platform::CredentialStore {
 public:
  base::Result<std::vector<std::string>> list(std::string_view service) override { return memory_.list(service); }
  base::Result<std::optional<std::string>> load(std::string_view service, std::string_view key) override {
    // The error is returned before the inner store is asked. A failed read thus stays distinct
    // from a successful one that finds nothing, and key creation turns on that difference.
    if (fail_reads) return base::fail("the keyring is locked");
    return memory_.load(service, key);
  }
  base::Result<void> store(std::string_view service, std::string_view key, std::string_view value) override {
    // Counted before the inner store answers, so a write that fails counts too. Writes a test
    // makes itself, to plant a value, go through here as well.
    ++writes;
    return memory_.store(service, key, value);
  }
  base::Result<bool> remove(std::string_view service, std::string_view key) override {
    return memory_.remove(service, key);
  }
  base::Result<std::size_t> clear(std::string_view service) override { return memory_.clear(service); }

  // Both members are atomic because the racing test reaches this one store from eight threads.
  std::atomic<bool> fail_reads = false;
  std::atomic<int> writes = 0;

 private:
  platform::MemoryCredentialStore memory_;
};

class InstallationKeyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The lambda holds its own shared pointer and returns the same store on each call. Keys
    // therefore persist between calls within a test, and the fixture can count writes on the very
    // object the code under test uses.
    set_installation_key_store([store = store_]() -> base::Result<std::shared_ptr<platform::CredentialStore>> {
      return std::static_pointer_cast<platform::CredentialStore>(store);
    });
  }
  // The setting outlives the fixture, so it is undone here; otherwise a later test would still
  // write into this test's store.
  void TearDown() override { set_installation_key_store(nullptr); }

  std::shared_ptr<TestStore> store_ = std::make_shared<TestStore>();
  // Gathers the lines logged under this one target. The tests count exact texts, so a reworded log
  // message has to be changed there too.
  pollox::testing::LogLines logs_{{"morva_scene::installation_key"}};
};

TEST(Rfc6979, P256WithSha256SignsTheStandardsSampleMessage) {
  // RFC 6979, appendix A.2.5: the key, the nonce for "sample" and the signature it gives.
  const auto x = hex("C9AFA9D845BA75166B5C215767B1D6934E50C3DB36E89B127B8A622B120F6721");
  const auto point = p256_public_point(x);
  ASSERT_TRUE(point);
  // The point is in uncompressed form: one prefix byte, then X in bytes 1 to 32 and Y in bytes 33
  // to 64.
  EXPECT_EQ(std::vector<std::uint8_t>(point->begin() + 1, point->begin() + 33),
            hex("60FED4BA255A9D31C961EB74C6356D68C049B8923B61FA6CE669622E60F29FB6"));
  EXPECT_EQ(std::vector<std::uint8_t>(point->begin() + 33, point->end()),
            hex("7903FE1008B8BC99A41AE9E95628BC64F2F1B20C2D7E9F5177A3C294D4462299"));
  std::array<std::uint8_t, 32> digest{};
  SHA256(reinterpret_cast<const unsigned char*>("sample"), 6, digest.data());
  // The nonce depends on the key and the digest alone, which is why it can be compared with a
  // published value. Checking it before the signature tells a wrong nonce apart from wrong signing
  // arithmetic.
  const SecretBytes k = rfc6979_nonce(x, digest);
  EXPECT_EQ(std::vector<std::uint8_t>(k.span().begin(), k.span().end()),
            hex("A6E3C57DD01ABE90086538398355DD4C3B17AA873382B0F24D6129493D8AAD60"));
  // The signer takes the message itself and hashes it, whereas the nonce function above takes the
  // finished digest.
  const auto signature = es256_sign(x, "sample");
  ASSERT_TRUE(signature);
  // The signature is r followed by s, 32 bytes each, with no DER wrapping.
  EXPECT_EQ(std::vector<std::uint8_t>(signature->begin(), signature->begin() + 32),
            hex("EFD48B2AACB6A8FD1140DD9CD45E81D69D2C877B56AAF991C34D0EA84EAF3716"));
  EXPECT_EQ(std::vector<std::uint8_t>(signature->begin() + 32, signature->end()),
            hex("F7CB1C942D657C41D436C7A1B6E29F65F3E900DBB9AFF4064DC4AB2F843ACDA8"));
  // Zero and the group order itself are no scalars.
  EXPECT_FALSE(p256_public_point(std::vector<std::uint8_t>(32, 0)));
  // The valid range is 1 to the order minus one, so this is the smallest number refused at the
  // upper end.
  EXPECT_FALSE(p256_public_point(hex("FFFFFFFF00000000FFFFFFFFFFFFFFFFBCE6FAADA7179E84F3B9CAC2FC632551")));
}

TEST(Base64Url, RoundTripsAndRefusesOtherForms) {
  // Sizes 0 to 7 cover the empty input and every remainder modulo three, so the last group is seen
  // with two, three and four characters.
  for (std::size_t size = 0; size < 8; ++size) {
    std::vector<std::uint8_t> bytes(size);
    // The cast wraps the sum to a byte: 0xF9 is 249, and the next value, 286, becomes 30. The top
    // six bits of 0xF9 are 62, so each non-empty case starts with '-', a character the standard
    // alphabet lacks.
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(0xF9 + i * 37);
    EXPECT_EQ(decode_base64url(encode_base64url(bytes)), bytes) << size;
  }
  // The bits of 0xFB 0xFF split into 62, 63 and, after two zero bits are added, 60: '-', '_' and
  // '8'.
  EXPECT_EQ(encode_base64url(std::vector<std::uint8_t>{0xFB, 0xFF}), "-_8");
  // In turn: padding, the standard alphabet, a lone character that holds only six bits, and a last
  // character whose unused bits are not zero. '9' is 61, binary 111101, so accepting "-_9" would
  // give the bytes of "-_8" a second spelling.
  for (const char* bad : {"-_8=", "ab+/", "a", "-_9"}) EXPECT_FALSE(decode_base64url(bad)) << bad;
}

TEST_F(InstallationKeyTest, DeviceIdIsStablePerAppAndComesFromThePublicKey) {
  const auto first = installation_device_id("app.one");
  ASSERT_TRUE(first);
  // Five characters of prefix and 43 of base64url, since 32 bytes are 256 bits and need 43
  // characters of six bits without padding.
  EXPECT_EQ(first->size(), 48u);
  EXPECT_TRUE(first->starts_with("zuno-"));
  EXPECT_EQ(installation_device_id("app.one"), first);
  const auto other = installation_device_id("app.two");
  ASSERT_TRUE(other);
  EXPECT_NE(*other, *first);
  // Three calls for two apps made two writes, so the repeated call for "app.one" used the key
  // already stored.
  EXPECT_EQ(store_->writes.load(), 2);
  // The stored value is the unpadded base64url scalar under the app's service name.
  const auto stored = store_->load("dev.morva.zuno.installation.app.one", "signing-key");
  // Two separate checks: the read succeeded, and it found a value.
  ASSERT_TRUE(stored && *stored);
  EXPECT_EQ((*stored)->size(), 43u);
  const auto key = load_or_create_installation_key("app.one");
  ASSERT_TRUE(key);
  std::array<std::uint8_t, 32> digest{};
  // The digest covers the whole point, prefix byte included. Leaving the prefix out would change
  // the identifier of every device.
  SHA256(key->public_point.data(), key->public_point.size(), digest.data());
  EXPECT_EQ(*first, "zuno-" + encode_base64url(digest));
}

TEST_F(InstallationKeyTest, AKeyIsMadeOnlyWhereTheStoreSaysThereIsNone) {
  // A value that decodes to 20 bytes is no key: reported and left where it is.
  ASSERT_TRUE(store_->store("dev.morva.zuno.installation.app", "signing-key", encode_base64url(std::vector<std::uint8_t>(20, 7))));
  EXPECT_EQ(installation_device_id("app"), std::nullopt);
  EXPECT_EQ(logs_.count("installation key: stored key is unreadable; staying unenrolled"), 1u);
  EXPECT_EQ(store_->writes.load(), 1);
  // A store that cannot be read is not a store without a key.
  store_->fail_reads = true;
  // "fresh" has no stored key, so the failed read is all that keeps a key from being made for it.
  EXPECT_EQ(installation_device_id("fresh"), std::nullopt);
  EXPECT_EQ(logs_.count("installation key: credential store unreadable (the keyring is locked); staying unenrolled"),
            1u);
  EXPECT_EQ(store_->writes.load(), 1);
  store_->fail_reads = false;
  // A shorter stored number counts, left-padded; an app id the vault's scope rule refuses holds no key.
  const auto x = hex("00C9AFA9D845BA75166B5C215767B1D6934E50C3DB36E89B127B8A622B120F67");
  // The number begins with a zero byte, and only the 31 bytes after it are stored. The public
  // point must equal that of the full 32-byte number.
  ASSERT_TRUE(store_->store("dev.morva.zuno.installation.short", "signing-key",
                            encode_base64url(std::span(x).subspan(1))));
  EXPECT_EQ(load_or_create_installation_key("short")->public_point, *p256_public_point(x));
  // The space and the slash are both outside the permitted characters. The refusal gives no
  // identifier and is logged in the same form as a missing keyring.
  EXPECT_EQ(installation_device_id("bad app/id"), std::nullopt);
  EXPECT_EQ(logs_.count("installation key: no keyring (host vault scope may contain only letters, numbers, '.', '_', "
                        "'-', and ':'); staying unenrolled"),
            1u);
  // Now getting the store itself fails, one step before any read. The planted value for "app" is
  // never reached, so the log names the keyring and not an unreadable key.
  set_installation_key_store([]() -> base::Result<std::shared_ptr<platform::CredentialStore>> {
    return base::fail("no store here");
  });
  EXPECT_EQ(installation_device_id("app"), std::nullopt);
  EXPECT_EQ(logs_.count("installation key: no keyring (no store here); staying unenrolled"), 1u);
}

TEST(InstallationKeyStore, TheKeyLivesInTheUsersPrivateCredentialFile) {
  base::testing::TempDir home;
  base::testing::TempDir runtime;
  // No session bus: the user's first store is the credential file, and the choice is recorded beside it.
  base::testing::ScopedEnv env{{"HOME", home.path().string()},
                               {"MORVA_ZUNO_DEV_SECRETS_FILE", "1"},
                               {"MORVA_CREDENTIAL_STORE", std::nullopt},
                               {"DBUS_SESSION_BUS_ADDRESS", std::nullopt},
                               {"XDG_RUNTIME_DIR", runtime.path().string()}};
  // With no store set, the code chooses the user's own from the environment, so the variables
  // above must be in place before the first call.
  set_installation_key_store(nullptr);
  const auto id = installation_device_id("app.file");
  ASSERT_TRUE(id);
  // Even with developer secrets switched on, the key goes to the credential file, readable by its owner alone.
  const auto file = home.path() / ".morva" / "credentials.json";
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  // st_mode also holds the file type, and the mask leaves just the permission bits to compare.
  EXPECT_EQ(info.st_mode & 0777, 0600);
  const Json entries = Json::parse(std::ifstream(file));
  EXPECT_EQ(entries.at("dev.morva.zuno.installation.app.file").at("signing-key").get<std::string>().size(), 43u);
  std::vector<std::string> names;
  // The whole tree is compared, not just the expected file, so a key written anywhere else under
  // the home directory would show up as an extra name.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home.path())) {
    names.push_back(entry.path().lexically_relative(home.path()).string());
  }
  // Directory iteration has no specified order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{".morva", ".morva/credential-store", ".morva/credentials.json",
                                             ".morva/locks", ".morva/locks/credentials.lock"}));
  EXPECT_EQ(installation_device_id("app.file"), id);
}

TEST_F(InstallationKeyTest, ThreadsRacingAtFirstUseShareOneKey) {
  std::vector<std::thread> threads;
  std::mutex mutex;
  std::set<std::string> ids;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&] {
      // The call is made outside the lock, so the threads really do race; the mutex guards only
      // the set.
      const auto id = installation_device_id("raced");
      std::lock_guard lock(mutex);
      // A failed call is entered as "none". Beside a real identifier it makes the set larger than
      // one, and if all calls fail the second check below catches it.
      ids.insert(id.value_or("none"));
    });
  }
  // The lambdas refer to the mutex and the set on this stack, so all threads must end before the
  // set is read or goes out of scope.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(ids.size(), 1u);
  EXPECT_NE(*ids.begin(), "none");
  // Equal identifiers alone don't show that the key was written once; the count does.
  EXPECT_EQ(store_->writes.load(), 1);
}

// Verifies an ES256 JWS with the key of its own header, through OpenSSL's own ECDSA.
bool verifies(const std::string& proof, Json& header, Json& claims) {
  const auto first = proof.find('.');
  const auto second = proof.find('.', first + 1);
  const auto header_bytes = decode_base64url(proof.substr(0, first));
  const auto claims_bytes = decode_base64url(proof.substr(first + 1, second - first - 1));
  const auto signature = decode_base64url(proof.substr(second + 1));
  // An ES256 signature is exactly 64 bytes. The length is checked before the two halves are read
  // further down.
  if (!header_bytes || !claims_bytes || !signature || signature->size() != 64) return false;
  header = Json::parse(header_bytes->begin(), header_bytes->end());
  claims = Json::parse(claims_bytes->begin(), claims_bytes->end());
  // Rebuilds the uncompressed point, 0x04 then X then Y, which is the form OpenSSL takes for a
  // public key.
  std::vector<std::uint8_t> point{0x04};
  for (const char* coordinate : {"x", "y"}) {
    const auto bytes = decode_base64url(header["jwk"][coordinate].get<std::string>());
    point.insert(point.end(), bytes->begin(), bytes->end());
  }
  OSSL_PARAM_BLD* build = OSSL_PARAM_BLD_new();
  OSSL_PARAM_BLD_push_utf8_string(build, OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1", 0);
  OSSL_PARAM_BLD_push_octet_string(build, OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size());
  OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(build);
  EVP_PKEY_CTX* from = EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr);
  EVP_PKEY* key = nullptr;
  EVP_PKEY_fromdata_init(from);
  EVP_PKEY_fromdata(from, &key, EVP_PKEY_PUBLIC_KEY, params);
  ECDSA_SIG* sig = ECDSA_SIG_new();
  // The proof carries r and s as raw halves, while EVP_DigestVerify expects DER, so they are
  // rebuilt as an ECDSA_SIG first. ECDSA_SIG_set0 takes ownership of both numbers, and freeing sig
  // frees them too.
  ECDSA_SIG_set0(sig, BN_bin2bn(signature->data(), 32, nullptr), BN_bin2bn(signature->data() + 32, 32, nullptr));
  unsigned char* der = nullptr;
  // Given a null pointer, i2d_ECDSA_SIG allocates the buffer itself, hence the OPENSSL_free below.
  const int der_size = i2d_ECDSA_SIG(sig, &der);
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  // What is signed is the encoded text up to the second dot, not the decoded JSON.
  const std::string input = proof.substr(0, second);
  // Compared with 1 because OpenSSL also reports errors with negative values, which would count as
  // true.
  const bool ok = key && EVP_DigestVerifyInit(md, nullptr, EVP_sha256(), nullptr, key) == 1 &&
                  EVP_DigestVerify(md, der, static_cast<std::size_t>(der_size),
                                   reinterpret_cast<const unsigned char*>(input.data()), input.size()) == 1;
  EVP_MD_CTX_free(md);
  OPENSSL_free(der);
  ECDSA_SIG_free(sig);
  EVP_PKEY_free(key);
  EVP_PKEY_CTX_free(from);
  OSSL_PARAM_free(params);
  OSSL_PARAM_BLD_free(build);
  return ok;
}

TEST_F(InstallationKeyTest, ProofsCarryTheirKeyVerifyAndRepeatWithinASecond) {
  Json claims = Json::parse(R"({"nonce":"n-1","deviceId":"zuno-x","appId":"app"})");
  auto proof = installation_proof("app", claims);
  auto again = installation_proof("app", claims);
  // Two proofs are equal only if "iat" is the same whole second, since the nonce is derived and
  // adds no randomness. A pair made at seconds 100 and 101 differs, so a new pair is made.
  if (proof != again) {  // the second may have crossed into the next second
    proof = installation_proof("app", claims);
    again = installation_proof("app", claims);
  }
  ASSERT_TRUE(proof);
  EXPECT_EQ(proof, again);
  Json header, signed_claims;
  ASSERT_TRUE(verifies(*proof, header, signed_claims));
  // Compares text, so the order of the members counts as well as their values.
  EXPECT_EQ(header.dump(), R"({"alg":"ES256","jwk":{"kty":"EC","crv":"P-256","x":")" +
                               header["jwk"]["x"].get<std::string>() + R"(","y":")" +
                               header["jwk"]["y"].get<std::string>() + R"("}})");
  EXPECT_EQ(header["jwk"]["x"].get<std::string>().size(), 43u);
  std::vector<std::string> members;
  for (const auto& [name, value] : signed_claims.items()) members.push_back(name);
  // The caller's members keep their order, and "iat" is added at the end.
  EXPECT_EQ(members, (std::vector<std::string>{"nonce", "deviceId", "appId", "iat"}));
  // Five seconds of slack cover the time between signing and this check.
  EXPECT_NEAR(signed_claims["iat"].get<double>(),
              std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count(), 5);
  // The key in the header is the device's: its digest is the identifier.
  std::vector<std::uint8_t> point{0x04};
  for (const char* coordinate : {"x", "y"}) {
    const auto bytes = decode_base64url(header["jwk"][coordinate].get<std::string>());
    point.insert(point.end(), bytes->begin(), bytes->end());
  }
  std::array<std::uint8_t, 32> digest{};
  SHA256(point.data(), point.size(), digest.data());
  EXPECT_EQ(installation_device_id("app"), "zuno-" + encode_base64url(digest));
  // An "iat" the caller gave is replaced where it stands; claims that are no object give nothing.
  const auto replaced = installation_proof("app", Json::parse(R"({"iat":1,"a":2})"));
  ASSERT_TRUE(replaced && verifies(*replaced, header, signed_claims));
  // Being still the first member shows that "iat" was overwritten in place, not removed and added
  // again after "a".
  EXPECT_EQ(signed_claims.begin().key(), "iat");
  EXPECT_NE(signed_claims["iat"], Json(1));
  EXPECT_EQ(installation_proof("app", Json::array()), std::nullopt);
}

}  // namespace
}  // namespace morva::scene
