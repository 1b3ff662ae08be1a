// SHA-256 (FIPS 180-4) fed in pieces, for digests of content that is never held whole.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace morva::base {

class Sha256 {
 public:
  Sha256();
  ~Sha256();
  Sha256(Sha256&&) noexcept;
  Sha256& operator=(Sha256&&) noexcept;
  Sha256(const Sha256&) = delete;
  Sha256& operator=(const Sha256&) = delete;

  void update(std::string_view bytes);
  // The digest of everything fed so far, 32 bytes; the hasher is spent afterwards.
  [[nodiscard]] std::array<std::uint8_t, 32> finish();
  // The digest of everything fed so far as 64 lower-case hexadecimal digits; the hasher is spent afterwards.
  [[nodiscard]] std::string finish_hex();

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// The digest of one text, as Sha256::finish_hex writes it.
[[nodiscard]] std::string sha256_hex(std::string_view bytes);

}  // namespace morva::base
