// Page buffers and their mappings. The natives trust no argument: tokens, numbers and bytes are all checked here,
// and a range is read or written only while the buffer is mapped for that, so a stale or wrong range is refused
// instead of reaching a null mapping.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "morva-base/json/json.h"
#include "morva-js/webgpu/state/custody.h"

namespace morva::js {

inline constexpr std::string_view kMappedRangeFailed = "getMappedRange failed on the device";

// A native number argument as a count: NaN, infinities and negatives give 0, beyond 2^64 saturates, fractions
// are cut.
[[nodiscard]] std::uint64_t count_from_number(double value);

// The first buffer rule `usage` and `size` break, as its message; none for a valid buffer.
[[nodiscard]] std::optional<std::string> buffer_validation_message(std::uint32_t usage, std::uint64_t size,
                                                                   std::uint64_t max_buffer_size);

[[nodiscard]] base::json::Json create_buffer(WebGpuHost& host, GpuToken device, std::string_view descriptor_json);
bool destroy_buffer(WebGpuHost& host, GpuToken buffer);
[[nodiscard]] base::json::Json write_buffer(WebGpuHost& host, GpuToken buffer, double offset, double size,
                                            const std::optional<std::vector<std::uint8_t>>& bytes, GpuToken queue);
[[nodiscard]] base::json::Json map_buffer_async(WebGpuHost& host, GpuToken buffer, double mode, double offset,
                                                double size);
// A copy of the mapped bytes; none when the buffer is not mapped, the range is outside it or the device refuses.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> mapped_range(WebGpuHost& host, GpuToken buffer, double offset,
                                                                    double size);
// Copies `bytes` into a range mapped for writing; false otherwise.
bool write_mapped_range(WebGpuHost& host, GpuToken buffer, double offset, const std::vector<std::uint8_t>& bytes);
bool unmap_buffer(WebGpuHost& host, GpuToken buffer);

// Marks the buffer's map requests cancelled ("mapping was cancelled").
void cancel_pending_maps(WebGpuHost& host, GpuToken buffer);

}  // namespace morva::js
