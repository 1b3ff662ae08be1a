/*
 * Computes SHA-256 incrementally over an OpenSSL digest context that is set up on construction,
 * fed by updates and consumed once by finishing. Any OpenSSL failure ends in invariant_failed.
 */
#include "morva-base/sha256.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>

#include "morva-base/error.h"

namespace morva::base {

struct Sha256::State {
  EVP_MD_CTX* ctx = nullptr;
  ~State() { EVP_MD_CTX_free(ctx); }
};

Sha256::Sha256() : state_(std::make_unique<State>()) {
  state_->ctx = EVP_MD_CTX_new();
  // Only an exhausted or broken crypto library gets here; a digest cannot be made up.
  if (state_->ctx == nullptr || EVP_DigestInit_ex(state_->ctx, EVP_sha256(), nullptr) != 1) {
    invariant_failed("SHA-256 digest failed");
  }
}

// Defaulted here rather than in the header because destroying the unique_ptr needs the complete
// State. A moved-from hasher holds no state and may only be destroyed or assigned to.
Sha256::~Sha256() = default;
Sha256::Sha256(Sha256&&) noexcept = default;
Sha256& Sha256::operator=(Sha256&&) noexcept = default;

void Sha256::update(std::string_view bytes) {
  if (bytes.empty()) return;
  if (EVP_DigestUpdate(state_->ctx, bytes.data(), bytes.size()) != 1) invariant_failed("SHA-256 digest failed");
}

std::array<std::uint8_t, 32> Sha256::finish() {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int length = 0;
  // The buffer has room for OpenSSL's largest digest, so the reported length is checked before 32
  // bytes are copied out.
  if (EVP_DigestFinal_ex(state_->ctx, digest.data(), &length) != 1 || length != 32) {
    invariant_failed("SHA-256 digest failed");
  }
  std::array<std::uint8_t, 32> out{};
  std::copy_n(digest.begin(), out.size(), out.begin());
  return out;
}

std::string Sha256::finish_hex() {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(64);
  for (const std::uint8_t byte : finish()) {
    // High half first: 0xaf becomes "af".
    out += kHex[byte >> 4];
    out += kHex[byte & 0x0f];
  }
  return out;
}

std::string sha256_hex(std::string_view bytes) {
  Sha256 hasher;
  hasher.update(bytes);
  return hasher.finish_hex();
}

}  // namespace morva::base
