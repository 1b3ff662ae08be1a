/*
 * Keeps one P-256 signing key per app id in the user's credential store and derives from it the
 * device identifier and signed proofs. Both start at load_or_create_installation_key, which reads
 * the stored scalar or makes and stores one under a mutex, then computes the public point. The
 * identifier is a hash of that point, so it lasts as long as the stored key. Proofs are compact
 * ES256 tokens whose signatures take their per-message number from RFC 6979 and not from a random
 * draw. Secret values travel in SecretBytes and in OpenSSL's clearing types.
 */
#include "morva-scene/push/installation_key.h"

#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/obj_mac.h>
#include <openssl/rand.h>
#include <openssl/sha.h>
#include <spdlog/logger.h>

#include <chrono>
#include <mutex>

#include <nlohmann/json.hpp>

#include "engine-config/config.h"
#include "morva-base/locked.h"
#include "morva-base/log.h"
#include "morva-base/text.h"

namespace morva::scene {

namespace {

using base::json::Json;

// The app id follows after a dot, as in "dev.morva.zuno.installation.lumo-app". Changing the
// prefix or the account makes existing keys unfindable, and each installation would then get a new
// identity.
constexpr std::string_view kServicePrefix = "dev.morva.zuno.installation";
constexpr std::string_view kAccount = "signing-key";
constexpr std::size_t kScalarSize = 32;
// Draws from the secure generator before giving up on finding a scalar below the group order.
constexpr int kScalarDraws = 8;
// The service prefix and its dot take 28 bytes, which leaves an app id at most 164.
constexpr std::size_t kVaultScopeLimit = 192;
constexpr std::size_t kVaultValueLimit = 65536;

spdlog::logger& log() { return base::logger("morva_scene::installation_key"); }

// ---- Big numbers and the curve ----

struct BnFree {
  // Zeroes the number before freeing it, since some of these hold the private scalar or a
  // signature's k.
  void operator()(BIGNUM* value) const { BN_clear_free(value); }
};
using Bn = std::unique_ptr<BIGNUM, BnFree>;
struct BnCtxFree {
  void operator()(BN_CTX* ctx) const { BN_CTX_free(ctx); }
};
using BnCtx = std::unique_ptr<BN_CTX, BnCtxFree>;
struct PointFree {
  void operator()(EC_POINT* point) const { EC_POINT_clear_free(point); }
};
using Point = std::unique_ptr<EC_POINT, PointFree>;

const EC_GROUP* p256() {
  // Built once at first use and shared for the life of the process, so callers must not free it or
  // the order taken from it.
  static const EC_GROUP* const group = EC_GROUP_new_by_curve_name(NID_X9_62_prime256v1);
  return group;
}
const BIGNUM* order() { return EC_GROUP_get0_order(p256()); }

// A number from big-endian bytes, in memory OpenSSL keeps apart and wipes when it holds a secret.
Bn secret_number(std::span<const std::uint8_t> bytes) {
  Bn number(BN_secure_new());
  BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), number.get());
  // Asks OpenSSL for its constant-time code paths where it has them, so that timing tells less
  // about the value.
  BN_set_flags(number.get(), BN_FLG_CONSTTIME);
  return number;
}

bool is_valid_scalar(const BIGNUM* number) {
  // The valid range is 1 to n - 1. Zero has no inverse and gives the point at infinity, and n
  // itself is equivalent to zero.
  return !BN_is_zero(number) && !BN_is_negative(number) && BN_cmp(number, order()) < 0;
}

SecretBytes to_bytes(const BIGNUM* number) {
  SecretBytes out(kScalarSize);
  // Pads on the left to the full width: the number 5 becomes 31 zero bytes and then 0x05. Without
  // the padding, a scalar with leading zeros would come out shorter and change the HMAC input of
  // the nonce generator.
  BN_bn2binpad(number, out.span().data(), static_cast<int>(kScalarSize));
  return out;
}

std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> bytes) {
  std::array<std::uint8_t, 32> digest{};
  SHA256(bytes.data(), bytes.size(), digest.data());
  return digest;
}
std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

SecretBytes hmac_sha256(std::span<const std::uint8_t> key, std::span<const std::uint8_t> data) {
  SecretBytes out(32);
  unsigned int length = 32;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), data.data(), data.size(), out.span().data(), &length);
  return out;
}

SecretBytes concat(std::initializer_list<std::span<const std::uint8_t>> parts) {
  // The total is summed first so that the buffer is allocated once; growing it could leave copies
  // of secret bytes in released memory.
  std::size_t size = 0;
  for (const auto& part : parts) size += part.size();
  SecretBytes out(size);
  std::size_t at = 0;
  for (const auto& part : parts) {
    std::copy(part.begin(), part.end(), out.span().begin() + static_cast<std::ptrdiff_t>(at));
    at += part.size();
  }
  return out;
}

// RFC 6979, section 3.2, for P-256 and HMAC-SHA-256 (qlen = hlen = 256): successive candidates for k.
class NonceGenerator {
 public:
  // `scalar` must be the full 32 bytes, because it enters the HMAC exactly as given. RFC 6979
  // starts K as 32 zero bytes, so this also relies on SecretBytes(32) being zeroed.
  NonceGenerator(std::span<const std::uint8_t> scalar, std::span<const std::uint8_t> digest) : v_(32), k_(32) {
    // bits2octets(h1): the digest as a number, reduced modulo the order once.
    Bn h(BN_bin2bn(digest.data(), static_cast<int>(digest.size()), nullptr));
    // One subtraction is enough, as a 256-bit digest is less than twice the group order.
    if (BN_cmp(h.get(), order()) >= 0) BN_sub(h.get(), h.get(), order());
    std::array<std::uint8_t, 32> h_octets{};
    BN_bn2binpad(h.get(), h_octets.data(), 32);
    std::fill(v_.span().begin(), v_.span().end(), std::uint8_t{0x01});
    const std::uint8_t zero = 0x00;
    const std::uint8_t one = 0x01;
    // The four updates must keep this order: each HMAC uses the K and V left by the one before,
    // and the bytes 0x00 and 0x01 set the two rounds apart.
    k_ = hmac_sha256(k_.span(), concat({v_.span(), {&zero, 1}, scalar, h_octets}).span());
    v_ = hmac_sha256(k_.span(), v_.span());
    k_ = hmac_sha256(k_.span(), concat({v_.span(), {&one, 1}, scalar, h_octets}).span());
    v_ = hmac_sha256(k_.span(), v_.span());
  }

  // The next k between 1 and n - 1.
  SecretBytes next() {
    for (;;) {
      // The first candidate comes straight from the constructor's state. Each later one, whether
      // the last was out of range or the signer refused it, first moves K and V on; without that
      // step the sequence would not be the one the RFC defines.
      if (started_) {
        const std::uint8_t zero = 0x00;
        k_ = hmac_sha256(k_.span(), concat({v_.span(), {&zero, 1}}).span());
        v_ = hmac_sha256(k_.span(), v_.span());
      }
      started_ = true;
      v_ = hmac_sha256(k_.span(), v_.span());
      Bn candidate = secret_number(v_.span());
      if (is_valid_scalar(candidate.get())) return to_bytes(candidate.get());
    }
  }

 private:
  SecretBytes v_;
  SecretBytes k_;
  bool started_ = false;
};

// ---- The store ----

base::Result<std::shared_ptr<platform::CredentialStore>> open_user_store() {
  const auto profile = config::user_profile_folder();
  if (!profile) return base::fail("no home directory for ~/.morva/credentials.json");
  // The user's store as the platform chose it (the Secret Service, or the credential file that earlier runs used).
  return platform::open_user_credential_store(*profile);
}

// Holds the function that opens the store and not an open store, so each key load opens it anew
// and a replacement applies from the next load.
base::Locked<KeyStoreOpener>& store_opener() {
  static base::Locked<KeyStoreOpener> opener{KeyStoreOpener(open_user_store)};
  return opener;
}

// The secret vault's rule for a service name.
base::Result<void> validate_vault_scope(std::string_view scope) {
  if (scope.empty()) return base::fail("host vault scope must not be empty");
  if (scope.size() > kVaultScopeLimit) return base::fail("host vault scope must be at most 192 bytes");
  for (const char c : scope) {
    if (!base::is_ascii_alphanumeric(c) && c != '.' && c != '_' && c != '-' && c != ':') {
      return base::fail("host vault scope may contain only letters, numbers, '.', '_', '-', and ':'");
    }
  }
  return {};
}

// The key is made and stored by one caller at a time, so threads that race at first use share one key.
std::mutex& key_mutex() {
  static std::mutex mutex;
  return mutex;
}

// A stored value: 32 bytes, or 24 to 31 bytes read as a shorter big-endian number, between 1 and n - 1.
std::optional<SecretBytes> stored_scalar(std::string& text) {
  auto decoded = decode_base64url(text);
  // The caller's text is wiped whether or not it decoded, so it must not be used after this call.
  OPENSSL_cleanse(text.data(), text.size());
  if (!decoded) return std::nullopt;
  SecretBytes held(decoded->size());
  std::copy(decoded->begin(), decoded->end(), held.span().begin());
  OPENSSL_cleanse(decoded->data(), decoded->size());
  if (held.size() < 24 || held.size() > kScalarSize) return std::nullopt;
  Bn number = secret_number(held.span());
  if (!is_valid_scalar(number.get())) return std::nullopt;
  // Written back at full width, so a key stored as 24 bytes comes out as 32 with eight leading
  // zeros.
  return to_bytes(number.get());
}

std::optional<SecretBytes> new_scalar() {
  for (int draw = 0; draw < kScalarDraws; ++draw) {
    SecretBytes candidate(kScalarSize);
    // A failed draw uses up one of the eight tries. An out-of-range value is thrown away and not
    // reduced modulo the order, which keeps the scalars evenly distributed; that happens about
    // once in 2^32 draws.
    if (RAND_priv_bytes(candidate.span().data(), static_cast<int>(kScalarSize)) != 1) continue;
    Bn number = secret_number(candidate.span());
    if (is_valid_scalar(number.get())) return candidate;
  }
  return std::nullopt;
}

}  // namespace

SecretBytes& SecretBytes::operator=(SecretBytes&& other) noexcept {
  // Moving an object onto itself would otherwise wipe the very bytes it should keep. The old
  // content is wiped before the move, because the vector's own assignment would release it
  // uncleared.
  if (this != &other) {
    wipe();
    bytes_ = std::move(other.bytes_);
  }
  return *this;
}

void SecretBytes::wipe() {
  if (!bytes_.empty()) OPENSSL_cleanse(bytes_.data(), bytes_.size());
}

std::optional<std::array<std::uint8_t, 65>> p256_public_point(std::span<const std::uint8_t> scalar) {
  Bn d = secret_number(scalar);
  if (!is_valid_scalar(d.get())) return std::nullopt;
  BnCtx ctx(BN_CTX_secure_new());
  Point q(EC_POINT_new(p256()));
  // Computes d·G: the scalar goes in the generator's place, and the null pair means no second
  // point is added.
  if (!EC_POINT_mul(p256(), q.get(), d.get(), nullptr, nullptr, ctx.get())) return std::nullopt;
  std::array<std::uint8_t, 65> out{};
  // The uncompressed form is 0x04, then 32 bytes of X and 32 of Y, 65 in all. OpenSSL returns 0 on
  // failure, which the length comparison catches.
  if (EC_POINT_point2oct(p256(), q.get(), POINT_CONVERSION_UNCOMPRESSED, out.data(), out.size(), ctx.get()) !=
      out.size()) {
    return std::nullopt;
  }
  return out;
}

SecretBytes rfc6979_nonce(std::span<const std::uint8_t> scalar, std::span<const std::uint8_t> digest) {
  return NonceGenerator(scalar, digest).next();
}

std::optional<std::array<std::uint8_t, 64>> es256_sign(std::span<const std::uint8_t> scalar, std::string_view message) {
  Bn d = secret_number(scalar);
  if (!is_valid_scalar(d.get())) return std::nullopt;
  const auto digest = sha256(as_bytes(message));
  Bn e(BN_bin2bn(digest.data(), static_cast<int>(digest.size()), nullptr));
  BnCtx ctx(BN_CTX_secure_new());
  // Created outside the loop so that a retry gets the next k. Built inside, it would yield the
  // same k each time and a refused one would repeat forever.
  NonceGenerator nonces(scalar, digest);
  for (;;) {
    const SecretBytes k_bytes = nonces.next();
    Bn k = secret_number(k_bytes.span());
    // r = x(k·G) mod n
    Point r_point(EC_POINT_new(p256()));
    Bn r(BN_new());
    // x is reduced because the field prime is larger than the group order, so a coordinate can be
    // n or more.
    if (!EC_POINT_mul(p256(), r_point.get(), k.get(), nullptr, nullptr, ctx.get()) ||
        !EC_POINT_get_affine_coordinates(p256(), r_point.get(), r.get(), nullptr, ctx.get()) ||
        !BN_nnmod(r.get(), r.get(), order(), ctx.get())) {
      return std::nullopt;
    }
    if (BN_is_zero(r.get())) continue;
    // s = k⁻¹ (e + r·d) mod n
    Bn k_inverse(BN_secure_new());
    Bn s(BN_secure_new());
    // The sum is built in s step by step: r·d, then plus e, then times the inverse of k. e may
    // exceed the order, as the modular addition reduces it.
    if (!BN_mod_inverse(k_inverse.get(), k.get(), order(), ctx.get()) ||
        !BN_mod_mul(s.get(), r.get(), d.get(), order(), ctx.get()) ||
        !BN_mod_add(s.get(), s.get(), e.get(), order(), ctx.get()) ||
        !BN_mod_mul(s.get(), s.get(), k_inverse.get(), order(), ctx.get())) {
      return std::nullopt;
    }
    if (BN_is_zero(s.get())) continue;
    // ES256 tokens carry r and s as two fixed 32-byte halves and not as DER, so each half is
    // padded on the left.
    std::array<std::uint8_t, 64> signature{};
    BN_bn2binpad(r.get(), signature.data(), 32);
    BN_bn2binpad(s.get(), signature.data() + 32, 32);
    return signature;
  }
}

void set_installation_key_store(KeyStoreOpener opener) {
  (void)store_opener().replace(opener ? std::move(opener) : KeyStoreOpener(open_user_store));
}

std::string installation_key_service(std::string_view app_id) {
  return std::string(kServicePrefix) + "." + std::string(app_id);
}

std::optional<InstallationKey> load_or_create_installation_key(std::string_view app_id) {
  std::lock_guard lock(key_mutex());
  const std::string service = installation_key_service(app_id);
  // Checked before the store is opened, so an app id with a space or slash, for example, ends here
  // without touching it.
  if (auto scope = validate_vault_scope(service); !scope) {
    log().warn("installation key: no keyring ({}); staying unenrolled", scope.error().one_line());
    return std::nullopt;
  }
  const KeyStoreOpener opener = store_opener().get();
  auto store = opener();
  if (!store) {
    log().warn("installation key: no keyring ({}); staying unenrolled", store.error().one_line());
    return std::nullopt;
  }
  // The outcome has three cases: an error, success with nothing stored, and success with a value.
  // Only the second leads to a new key.
  auto read = (*store)->load(service, kAccount);
  if (!read) {
    // Only a store that says "nothing there" gets a new key: one that cannot be read may hold this
    // installation's identity.
    log().warn("installation key: credential store unreadable ({}); staying unenrolled", read.error().one_line());
    return std::nullopt;
  }
  std::optional<SecretBytes> scalar;
  if (*read) {
    scalar = stored_scalar(**read);
    // An unusable stored value is reported and left in place; it is not replaced by a new key.
    if (!scalar) {
      log().warn("installation key: stored key is unreadable; staying unenrolled");
      return std::nullopt;
    }
  } else {
    scalar = new_scalar();
    if (!scalar) {
      log().warn("installation key: could not generate a valid scalar");
      return std::nullopt;
    }
    std::string text = encode_base64url(scalar->span());
    base::Result<void> stored = text.size() > kVaultValueLimit ? base::fail("host vault values must be at most 64 KiB")
                                                               : (*store)->store(service, kAccount, text);
    OPENSSL_cleanse(text.data(), text.size());
    // A key that could not be saved is not handed out, since the next load would not find it and
    // the device id would change.
    if (!stored) {
      log().warn("installation key: could not persist ({}); staying unenrolled", stored.error().one_line());
      return std::nullopt;
    }
  }
  auto point = p256_public_point(scalar->span());
  if (!point) return std::nullopt;
  return InstallationKey{std::move(*scalar), *point};
}

std::optional<std::string> installation_device_id(std::string_view app_id) {
  const auto key = load_or_create_installation_key(app_id);
  if (!key) return std::nullopt;
  // The hash covers all 65 bytes of the point, including the leading 0x04. Changing the encoding
  // or the prefix would give existing installations a new id.
  return "zuno-" + encode_base64url(sha256(key->public_point));
}

std::optional<std::string> installation_proof(std::string_view app_id, Json claims) {
  const auto key = load_or_create_installation_key(app_id);
  if (!key) return std::nullopt;
  if (!claims.is_object()) return std::nullopt;
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  // A clock set before 1970 gives a negative count, and no proof is made with such a time.
  if (since_epoch.count() < 0) return std::nullopt;
  // Replaced in place when the caller gave one, appended after the caller's members otherwise.
  claims["iat"] = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();

  const std::span<const std::uint8_t> point(key->public_point);
  Json jwk = Json::object();
  jwk["kty"] = "EC";
  jwk["crv"] = "P-256";
  // Offset 0 holds the 0x04 marker, so X takes bytes 1 to 32 and Y bytes 33 to 64.
  jwk["x"] = encode_base64url(point.subspan(1, 32));
  jwk["y"] = encode_base64url(point.subspan(33, 32));
  Json header = Json::object();
  header["alg"] = "ES256";
  header["jwk"] = std::move(jwk);
  // The signature covers exactly these encoded characters, and the same string is returned in
  // front of it. Serialising the header or claims a second time could yield different bytes and
  // break verification.
  const std::string signing_input = encode_base64url(as_bytes(base::json::to_text(header))) + "." +
                                    encode_base64url(as_bytes(base::json::to_text(claims)));
  const auto signature = es256_sign(key->scalar.span(), signing_input);
  if (!signature) return std::nullopt;
  return signing_input + "." + encode_base64url(*signature);
}

}  // namespace morva::scene
