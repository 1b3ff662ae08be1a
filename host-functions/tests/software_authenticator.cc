/*
 * Creates P-256 credentials in memory and signs assertions with them, so that passkey requests can
 * be answered without a device. A create request stores a new key under a random id, and a later
 * get request finds it by relying party and signs with it. Both first pass the same gate, which
 * keeps them waiting between a hold and a release. One mutex guards the gate, the stored keys and
 * the record of past requests. The last function checks a signature using only the public key
 * inside an attestation object.
 */
#include "host-functions/tests/software_authenticator.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>
#include <openssl/sha.h>

#include <algorithm>

namespace morva::host::testing {

namespace {

using platform::Bytes;

// Flag bits of the authenticator data. A create sends 0x01 | 0x04 | 0x40 = 0x45, and a get, which
// carries no key, sends 0x05.
constexpr std::uint8_t kUserPresent = 0x01;
constexpr std::uint8_t kUserVerified = 0x04;
constexpr std::uint8_t kAttestedData = 0x40;

void append(Bytes& out, const Bytes& bytes) { out.insert(out.end(), bytes.begin(), bytes.end()); }

// CBOR (RFC 8949) heads: major type and argument.
void cbor_head(Bytes& out, std::uint8_t major, std::uint64_t value) {
  // The major type fills the top three bits and the low five hold the value or tell how many bytes
  // follow. A byte string (major 2) of 16 starts with 0x50, one of 32 with 0x58 0x20.
  const std::uint8_t type = static_cast<std::uint8_t>(major << 5);
  if (value < 24) {
    out.push_back(type | static_cast<std::uint8_t>(value));
  } else if (value < 0x100) {
    out.push_back(type | 24);
    out.push_back(static_cast<std::uint8_t>(value));
  } else {
    // Two bytes, high one first, is the widest form written here, so value must stay below
    // 0x10000. The longest item, the authenticator data of a create, has 148 bytes.
    out.push_back(type | 25);
    out.push_back(static_cast<std::uint8_t>(value >> 8));
    out.push_back(static_cast<std::uint8_t>(value));
  }
}
void cbor_text(Bytes& out, std::string_view text) {
  cbor_head(out, 3, text.size());
  out.insert(out.end(), text.begin(), text.end());
}
void cbor_bytes(Bytes& out, const Bytes& bytes) {
  cbor_head(out, 2, bytes.size());
  append(out, bytes);
}
// A negative number n is stored as -1 - n under major type 1, so -7 has the argument 6 and becomes
// the byte 0x26.
void cbor_int(Bytes& out, int value) {
  if (value >= 0) cbor_head(out, 0, static_cast<std::uint64_t>(value));
  else cbor_head(out, 1, static_cast<std::uint64_t>(-1 - value));
}

Bytes sha256(std::string_view text) {
  Bytes out(SHA256_DIGEST_LENGTH);
  SHA256(reinterpret_cast<const unsigned char*>(text.data()), text.size(), out.data());
  return out;
}

// The point is 65 bytes: 0x04, then x and y of 32 bytes each. If the key gives nothing, size stays
// 0 and the result is empty.
Bytes uncompressed_point(EVP_PKEY* key) {
  Bytes point(65);
  std::size_t size = 0;
  EVP_PKEY_get_octet_string_param(key, OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size(), &size);
  point.resize(size);
  return point;
}

// The COSE_Key of an ES256 public key: kty EC2, alg -7, crv P-256, x, y.
Bytes cose_key(const Bytes& point) {
  Bytes out;
  // The 5 counts pairs, not items, so exactly five labels with their values must follow.
  cbor_head(out, 5, 5);
  cbor_int(out, 1);
  cbor_int(out, 2);
  cbor_int(out, 3);
  cbor_int(out, -7);
  cbor_int(out, -1);
  cbor_int(out, 1);
  cbor_int(out, -2);
  // Skips the leading 0x04 and takes x from bytes 1 to 32. y is the rest, so point must be the
  // full 65 bytes.
  cbor_bytes(out, Bytes(point.begin() + 1, point.begin() + 33));
  cbor_int(out, -3);
  cbor_bytes(out, Bytes(point.begin() + 33, point.end()));
  return out;
}

// Gives 37 bytes: a 32-byte hash of the relying party's id, one byte of flags, and the counter
// with its highest byte first, so 258 ends as 00 00 01 02.
Bytes authenticator_data(const std::string& rp_id, std::uint8_t flags, std::uint32_t counter) {
  Bytes out = sha256(rp_id);
  out.push_back(flags);
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::uint8_t>(counter >> shift));
  return out;
}

// The first EVP_DigestSign call has no buffer and only asks for the largest size. An ECDSA
// signature varies in length, so the second call reports the real size and the buffer is cut to
// it. A failure gives an empty signature.
Bytes sign(EVP_PKEY* key, const Bytes& message) {
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  std::size_t size = 0;
  Bytes signature;
  if (EVP_DigestSignInit(context, nullptr, EVP_sha256(), nullptr, key) == 1 &&
      EVP_DigestSign(context, nullptr, &size, message.data(), message.size()) == 1) {
    signature.resize(size);
    if (EVP_DigestSign(context, signature.data(), &size, message.data(), message.size()) == 1) signature.resize(size);
    else signature.clear();
  }
  EVP_MD_CTX_free(context);
  return signature;
}

}  // namespace

SoftwareAuthenticator::SoftwareAuthenticator() = default;

// The map owns the keys through untyped pointers, so nothing else would free them.
SoftwareAuthenticator::~SoftwareAuthenticator() {
  for (auto& [id, credential] : credentials_) EVP_PKEY_free(static_cast<EVP_PKEY*>(credential.key));
}

void SoftwareAuthenticator::hold() {
  std::scoped_lock lock(mutex_);
  held_ = true;
}

// The lock is dropped before waking the waiters, so they can take it at once.
void SoftwareAuthenticator::release() {
  {
    std::scoped_lock lock(mutex_);
    held_ = false;
  }
  released_.notify_all();
}

int SoftwareAuthenticator::started() const {
  std::scoped_lock lock(mutex_);
  return started_;
}

std::optional<platform::MakeCredentialRequest> SoftwareAuthenticator::last_create() const {
  std::scoped_lock lock(mutex_);
  return last_create_;
}

std::optional<platform::GetAssertionRequest> SoftwareAuthenticator::last_get() const {
  std::scoped_lock lock(mutex_);
  return last_get_;
}

// The call is counted before it waits, so started() can tell a test that a request has arrived
// while it is still held. The condition is checked again at each wake-up, and without a hold the
// call goes straight through.
void SoftwareAuthenticator::wait_while_held() {
  std::unique_lock lock(mutex_);
  ++started_;
  released_.wait(lock, [this] { return !held_; });
}

base::Result<platform::MadeCredential> SoftwareAuthenticator::make_credential(
    const platform::MakeCredentialRequest& request) {
  wait_while_held();
  EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256");
  if (!key) return base::fail("could not make a key");
  Bytes id(16);
  RAND_bytes(id.data(), static_cast<int>(id.size()));
  Bytes data = authenticator_data(request.rp_id, kUserPresent | kUserVerified | kAttestedData, 0);
  data.insert(data.end(), 16, 0);  // AAGUID: none
  // The id's length in two bytes, high one first: 16 is written as 00 10.
  data.push_back(static_cast<std::uint8_t>(id.size() >> 8));
  data.push_back(static_cast<std::uint8_t>(id.size()));
  append(data, id);
  append(data, cose_key(uncompressed_point(key)));
  Bytes attestation;
  // A map of three pairs. With the format "none" the statement is an empty map, so nothing signs
  // the attestation itself.
  cbor_head(attestation, 5, 3);
  cbor_text(attestation, "fmt");
  cbor_text(attestation, "none");
  cbor_text(attestation, "attStmt");
  cbor_head(attestation, 5, 0);
  cbor_text(attestation, "authData");
  cbor_bytes(attestation, data);
  // The key is made without the lock, which covers only the shared records. last_create()
  // therefore shows a request only after its hold has ended and its key exists.
  std::scoped_lock lock(mutex_);
  last_create_ = request;
  // Ownership of the key passes to the map here.
  credentials_[id] = Credential{request.rp_id, request.user_id, key};
  return platform::MadeCredential{id, attestation};
}

base::Result<platform::Assertion> SoftwareAuthenticator::get_assertion(const platform::GetAssertionRequest& request) {
  wait_while_held();
  std::scoped_lock lock(mutex_);
  // Recorded before the search, so a request that finds no credential is still seen by last_get().
  last_get_ = request;
  // An empty allow list admits any credential, but the relying party must match in either case. If
  // several fit, the first in the map's order is used.
  const auto usable = std::find_if(credentials_.begin(), credentials_.end(), [&](const auto& entry) {
    const bool allowed = request.allow_credentials.empty() ||
                         std::find(request.allow_credentials.begin(), request.allow_credentials.end(), entry.first) !=
                             request.allow_credentials.end();
    return allowed && entry.second.rp_id == request.rp_id;
  });
  if (usable == credentials_.end()) return base::fail("no credential for this relying party");
  // The counter is shared by all credentials and moves on only when one was found.
  Bytes data = authenticator_data(request.rp_id, kUserPresent | kUserVerified, ++counter_);
  Bytes signed_part = data;
  // What is signed is the authenticator data followed by the SHA-256 of the client data. A message
  // passed to verifies_with_attested_key must be put together the same way.
  append(signed_part, sha256_of(request.client_data_json));
  return platform::Assertion{usable->first, data, sign(static_cast<EVP_PKEY*>(usable->second.key), signed_part),
                             usable->second.user_id};
}

Bytes sha256_of(const Bytes& bytes) {
  Bytes out(SHA256_DIGEST_LENGTH);
  SHA256(bytes.data(), bytes.size(), out.data());
  return out;
}

// Rebuilds the public key from the bytes of the attestation object, without decoding the CBOR
// around it, and answers false if a coordinate is missing.
bool verifies_with_attested_key(const Bytes& attestation_object, const Bytes& message, const Bytes& signature) {
  // The COSE key's coordinates: the byte strings after the labels -2 (0x21) and -3 (0x22).
  const auto coordinate = [&](std::uint8_t label) -> std::optional<Bytes> {
    // The label followed by 0x58 0x20, the head of a 32-byte string, just as cose_key writes it.
    const Bytes marker = {label, 0x58, 0x20};
    const auto at = std::search(attestation_object.begin(), attestation_object.end(), marker.begin(), marker.end());
    // Three marker bytes plus 32 of the coordinate make 35. A failed search gives end(), a
    // distance of 0, so this one test covers both a missing marker and a cut-off value.
    if (attestation_object.end() - at < 35) return std::nullopt;
    return Bytes(at + 3, at + 35);
  };
  const std::optional<Bytes> x = coordinate(0x21);
  const std::optional<Bytes> y = coordinate(0x22);
  if (!x || !y) return false;
  // 0x04 marks an uncompressed point, the form in which x and y simply follow each other.
  Bytes point{0x04};
  append(point, *x);
  append(point, *y);
  OSSL_PARAM_BLD* build = OSSL_PARAM_BLD_new();
  OSSL_PARAM_BLD_push_utf8_string(build, OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1", 0);
  // The builder keeps a reference to these bytes until the parameters are made, so point must stay
  // alive and unchanged until then.
  OSSL_PARAM_BLD_push_octet_string(build, OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size());
  OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(build);
  EVP_PKEY_CTX* from = EVP_PKEY_CTX_new_from_name(nullptr, "EC", nullptr);
  EVP_PKEY* key = nullptr;
  EVP_PKEY_fromdata_init(from);
  EVP_PKEY_fromdata(from, &key, EVP_PKEY_PUBLIC_KEY, params);
  EVP_MD_CTX* md = EVP_MD_CTX_new();
  // key stays null if the bytes are not a valid point, and the check on it comes first so that
  // verification does not start without a key.
  const bool ok = key && EVP_DigestVerifyInit(md, nullptr, EVP_sha256(), nullptr, key) == 1 &&
                  EVP_DigestVerify(md, signature.data(), signature.size(), message.data(), message.size()) == 1;
  // These free functions accept null, so one clean-up path serves both success and failure.
  EVP_MD_CTX_free(md);
  EVP_PKEY_free(key);
  EVP_PKEY_CTX_free(from);
  OSSL_PARAM_free(params);
  OSSL_PARAM_BLD_free(build);
  return ok;
}

}  // namespace morva::host::testing
