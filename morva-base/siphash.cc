/*
 * Computes a 64-bit SipHash through OpenSSL's MAC interface, reusing one context per thread so the
 * algorithm is fetched only on a thread's first hash.
 */
#include "morva-base/siphash.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>

#include "morva-base/error.h"

namespace morva::base {
namespace {

// One MAC context per thread, initialised again for every hash (a fresh key and rounds reset its state).
struct SipHashContext {
  EVP_MAC* mac = nullptr;
  EVP_MAC_CTX* ctx = nullptr;
  SipHashContext() {
    mac = EVP_MAC_fetch(nullptr, "SIPHASH", nullptr);
    if (mac != nullptr) ctx = EVP_MAC_CTX_new(mac);
    // Covers both a failed fetch and a failed context allocation, since ctx stays null in either
    // case.
    if (ctx == nullptr) invariant_failed("SipHash is not available from OpenSSL");
  }
  ~SipHashContext() {
    EVP_MAC_CTX_free(ctx);
    EVP_MAC_free(mac);
  }
  SipHashContext(const SipHashContext&) = delete;
  SipHashContext& operator=(const SipHashContext&) = delete;
};

}  // namespace

std::uint64_t siphash(const std::array<std::uint8_t, 16>& key, unsigned c_rounds, unsigned d_rounds,
                      std::string_view bytes) {
  thread_local SipHashContext context;
  // Requests the 8-byte output explicitly, because OpenSSL's SipHash otherwise produces 16 bytes.
  // The parameter array stores pointers to this variable and the round counts, so they must stay
  // alive through EVP_MAC_init.
  unsigned size = 8;
  OSSL_PARAM params[] = {
      OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_SIZE, &size),
      OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_C_ROUNDS, &c_rounds),
      OSSL_PARAM_construct_uint(OSSL_MAC_PARAM_D_ROUNDS, &d_rounds),
      OSSL_PARAM_construct_end(),
  };
  unsigned char out[8] = {};
  std::size_t out_length = 0;
  if (EVP_MAC_init(context.ctx, key.data(), key.size(), params) != 1 ||
      EVP_MAC_update(context.ctx, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()) != 1 ||
      EVP_MAC_final(context.ctx, out, &out_length, sizeof out) != 1 || out_length != sizeof out) {
    invariant_failed("SipHash failed");
  }
  std::uint64_t value = 0;
  // Starts at the last byte so that out[0] ends up lowest, whatever the machine's byte order:
  // bytes 01 02 followed by zeros give 0x0201.
  for (int i = 7; i >= 0; --i) value = (value << 8) | out[i];
  return value;
}

}  // namespace morva::base
