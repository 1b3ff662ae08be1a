// The seven launch switches the shell stores once per launch and every page runtime reads.
#pragma once

#include <cstdint>
#include <optional>

namespace morva::js {

// How the shell launched this process: one byte each, in this order, in the packed word. The defaults are the
// flags of an ordinary launch, (1, 0, 0, 0, 0, 0, 1); a page runtime that finds nothing stored derives its own
// profile from the shell state instead, and the comments give both values.
struct ShellLaunchFlags {
  // 1: the shell launched an app. While clear (derived: clear), a registered page-source provider may serve the
  // page and talk to it.
  bool launched_app = true;
  // 2 and 3: the page is one of the shell's own. Derived: clear in shell mode 0; in mode 1 set for a "morva://"
  // page; set in any other mode.
  bool internal_page = false;
  bool internal_page_access = false;
  // 4: the engine runs on its own, without a launch (derived: set).
  bool standalone = false;
  // 5: a development session, with the developer tools and the JavaScript console (derived: set).
  bool development_session = false;
  // 6: the standalone mode, a number rather than a switch: 0 for a launch; derived as 1, or 2 in shell mode 0.
  std::uint8_t standalone_mode = 0;
  // 7: the window is an app's (derived: clear).
  bool app_window = true;

  // The switches packed into one word, first switch in the lowest byte (the eighth byte is ignored); a switch is
  // set when its byte is not 0.
  [[nodiscard]] static constexpr ShellLaunchFlags from_word(std::uint64_t word) {
    auto byte = [word](int index) { return static_cast<std::uint8_t>(word >> (8 * index)); };
    return {.launched_app = byte(0) != 0,
            .internal_page = byte(1) != 0,
            .internal_page_access = byte(2) != 0,
            .standalone = byte(3) != 0,
            .development_session = byte(4) != 0,
            .standalone_mode = byte(5),
            .app_window = byte(6) != 0};
  }
  [[nodiscard]] constexpr std::uint64_t to_word() const {
    const std::uint64_t bytes[] = {launched_app, internal_page,   internal_page_access, standalone,
                                   development_session, standalone_mode, app_window};
    std::uint64_t word = 0;
    for (int i = 0; i < 7; ++i) word |= bytes[i] << (8 * i);
    return word;
  }

  friend constexpr bool operator==(const ShellLaunchFlags&, const ShellLaunchFlags&) = default;
};

// The flags of an ordinary launch: (1, 0, 0, 0, 0, 0, 1).
inline constexpr ShellLaunchFlags kDefaultShellLaunchFlags{};
static_assert(kDefaultShellLaunchFlags.to_word() == 0x01'00'00'00'00'00'01ull);
static_assert(ShellLaunchFlags::from_word(0x01'02'00'01'00'00'01ull).to_word() == 0x01'02'00'01'00'00'01ull);

// Replaces the process-wide switches (the store is created on first use).
void write_shell_launch_flags(const ShellLaunchFlags& flags);

// The switches last stored in this process, or nothing when none were stored; a page runtime then
// derives its defaults from the shell state.
[[nodiscard]] std::optional<ShellLaunchFlags> stored_shell_launch_flags();

}  // namespace morva::js
