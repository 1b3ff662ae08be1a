// The bytes of one font file, shared and immutable: either owned (registered fonts) or a read-only mapping
// of a system font file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "morva-base/error.h"

namespace zog::text {

class FontData {
 public:
  // Takes ownership of the bytes.
  [[nodiscard]] static std::shared_ptr<const FontData> from_bytes(std::vector<std::uint8_t> bytes);
  // Maps the file read-only; the failure carries the system's error text.
  [[nodiscard]] static morva::base::Result<std::shared_ptr<const FontData>> map_file(const std::string& path);

  FontData(const FontData&) = delete;
  FontData& operator=(const FontData&) = delete;
  ~FontData();

  [[nodiscard]] const std::uint8_t* data() const { return data_; }
  [[nodiscard]] std::size_t size() const { return size_; }

 private:
  FontData() = default;

  std::vector<std::uint8_t> owned_;
  const std::uint8_t* data_ = nullptr;
  std::size_t size_ = 0;
  void* mapping_ = nullptr;
  std::size_t mapping_size_ = 0;
};

}  // namespace zog::text
