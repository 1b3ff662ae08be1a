#include "morva-base/siphash.h"

#include <gtest/gtest.h>

#include <string>

namespace morva::base {
namespace {

std::array<std::uint8_t, 16> counting_key() {
  std::array<std::uint8_t, 16> key{};
  for (std::size_t i = 0; i < key.size(); ++i) key[i] = static_cast<std::uint8_t>(i);
  return key;
}

std::string counting_bytes(std::size_t n) {
  std::string bytes;
  for (std::size_t i = 0; i < n; ++i) bytes.push_back(static_cast<char>(i));
  return bytes;
}

// The reference vectors of SipHash-2-4 (key 00..0f, messages 00..n-1) pin the byte order of key and output.
TEST(SipHash, ReferenceVectors) {
  EXPECT_EQ(siphash(counting_key(), 2, 4, ""), 0x726fdb47dd0e0e31ull);
  EXPECT_EQ(siphash(counting_key(), 2, 4, counting_bytes(15)), 0xa129ca6149be45e5ull);
}

TEST(SipHash, OneThreeDiffersFromTwoFourAndSeesEveryByte) {
  EXPECT_NE(siphash13("hello"), siphash({}, 2, 4, "hello"));
  EXPECT_EQ(siphash13("hello"), siphash13(std::string("hello")));
  EXPECT_NE(siphash13("hello"), siphash13("hellp"));
  EXPECT_NE(siphash13(std::string_view("a\0", 2)), siphash13("a"));
}

}  // namespace
}  // namespace morva::base
