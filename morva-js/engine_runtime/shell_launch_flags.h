// The seven launch switches the shell stores once per launch and every page runtime reads.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace morva::js {

struct ShellLaunchFlags {
  std::array<uint8_t, 7> switches{};

  // The switches packed into one word, first switch in the lowest byte (the eighth byte is ignored).
  [[nodiscard]] static constexpr ShellLaunchFlags from_word(uint64_t word) {
    ShellLaunchFlags flags;
    for (size_t i = 0; i < flags.switches.size(); ++i) flags.switches[i] = static_cast<uint8_t>(word >> (8 * i));
    return flags;
  }
  [[nodiscard]] constexpr uint64_t to_word() const {
    uint64_t word = 0;
    for (size_t i = 0; i < switches.size(); ++i) word |= static_cast<uint64_t>(switches[i]) << (8 * i);
    return word;
  }

  friend constexpr bool operator==(const ShellLaunchFlags&, const ShellLaunchFlags&) = default;
};

// The flags of an ordinary launch: (1, 0, 0, 0, 0, 0, 1).
inline constexpr ShellLaunchFlags kDefaultShellLaunchFlags{{1, 0, 0, 0, 0, 0, 1}};

// Replaces the process-wide switches (the store is created on first use).
void write_shell_launch_flags(const ShellLaunchFlags& flags);

// The switches last stored in this process, or nothing when none were stored; a page runtime then
// derives its defaults from the shell state.
[[nodiscard]] std::optional<ShellLaunchFlags> stored_shell_launch_flags();

}  // namespace morva::js
