// Unpacking a package bundle (a Brotli-compressed tar archive) into a staging folder, refusing anything that
// could write outside the folder or exhaust the disk: unsafe or duplicate paths, links and devices, too many
// entries, too large files, too much data.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>

#include "morva-base/archive/byte_reader.h"
#include "morva-base/error.h"

namespace zuno::shell {

inline constexpr std::uint64_t kBundleDecompressedLimit = 134'217'728;
inline constexpr std::size_t kBundleMaxEntries = 2'048;
inline constexpr std::uint64_t kBundleFileByteLimit = 16'777'216;
inline constexpr std::uint64_t kBundleTotalByteLimit = 134'217'728;

// Hands on at most `budget` bytes of the inner stream and fails with "decompressed package limit exceeded" when
// the stream is longer; a stream of exactly the budget passes.
class LimitedDecompressRead final : public morva::base::ByteReader {
 public:
  LimitedDecompressRead(morva::base::ByteReader& inner, std::uint64_t budget) : inner_(inner), budget_(budget) {}
  [[nodiscard]] morva::base::Result<std::size_t> read(std::span<char> out) override;

 private:
  morva::base::ByteReader& inner_;
  std::uint64_t budget_;
};

[[nodiscard]] morva::base::Result<void> unpack_package_bundle(std::string_view bundle,
                                                              const std::filesystem::path& staging);

}  // namespace zuno::shell
