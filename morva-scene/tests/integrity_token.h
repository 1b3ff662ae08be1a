// Test support: a subresource integrity token ("sha256-<base64 digest>") for some bytes.
#pragma once

#include <openssl/evp.h>

#include <string>
#include <string_view>

namespace morva::scene::testing {

inline std::string integrity_token(const EVP_MD* md, const char* name, std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, md, nullptr);
  unsigned char encoded[4 * EVP_MAX_MD_SIZE];
  const int n = EVP_EncodeBlock(encoded, digest, static_cast<int>(length));
  return std::string(name) + "-" + std::string(reinterpret_cast<char*>(encoded), static_cast<std::size_t>(n));
}

}  // namespace morva::scene::testing
