// The window: location, history, view and scrolling, matchMedia, its listeners, idle callbacks, console.
// The console natives: `__morva_console_log`, `__morva_console_warn` and `__morva_console_error`, which the
// page's console script calls with the message it formatted. Each call writes "[js:<level>] <message>" to
// standard error once, whatever the levelled log's filter, and keeps the message in the page's console history for
// the developer tools.
//
// Arguments become texts in order and join with single spaces: an object or function gives its `stack` when
// that reads as a non-empty text (an Error's stack), else its own text; a conversion that throws gives "".
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>

#include "morva-base/error.h"
#include "morva-base/shared_cell.h"
#include "morva-js/engine/v8/realm.h"

namespace morva::js {

enum class ConsoleLevel : std::uint8_t { Info = 0, Warn = 1, Error = 2 };

struct ConsoleHistoryEntry {
  std::string message;
  ConsoleLevel level = ConsoleLevel::Info;
  friend bool operator==(const ConsoleHistoryEntry&, const ConsoleHistoryEntry&) = default;
};

// The page's last 256 console messages, oldest first, so a page logging in a loop keeps memory flat.
class ConsoleHistory {
 public:
  static constexpr std::size_t kCapacity = 256;
  void append(ConsoleHistoryEntry entry);
  [[nodiscard]] const std::deque<ConsoleHistoryEntry>& entries() const { return entries_; }

 private:
  std::deque<ConsoleHistoryEntry> entries_;
};

using ConsoleHistoryHandle = base::SharedCell<ConsoleHistory>;

// What a console native does with its formatted message; the engine's own reports (a script cut at its budget) go
// the same way.
void write_console_message(const ConsoleHistoryHandle& history, ConsoleLevel level, std::string message);
// Registers the global "__morva_console_<name>" writing at `level` ("info", "warn" or "error" in the line).
[[nodiscard]] base::Result<void> register_console_native(EngineRealm& realm, std::string_view name,
                                                         ConsoleLevel level, const ConsoleHistoryHandle& history);
// The three natives in their order: log at info, warn, error.
[[nodiscard]] base::Result<void> register_console_natives(EngineRealm& realm, const ConsoleHistoryHandle& history);

}  // namespace morva::js
