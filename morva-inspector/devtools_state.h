// What the developer tools keep and remember, the colours they draw with and the stacking of what they draw.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "morva-base/locked.h"
#include "zog-draw/display_list/draw_cmd.h"

namespace morva::inspector {

struct ConsoleLine {
  enum class Level : std::uint8_t { Log = 0, Warning = 1, Error = 2 };
  std::string category;  // "navigation", "js", ...
  std::string text;
  Level level = Level::Log;
  friend bool operator==(const ConsoleLine&, const ConsoleLine&) = default;
};

struct MutationLogEntry {
  std::string kind;
  std::string subject;  // may be empty
  std::string detail;   // may be empty
  std::uint64_t time_ms = 0;  // since the shell started
  friend bool operator==(const MutationLogEntry&, const MutationLogEntry&) = default;
};

// Lines noticed but not yet moved into the console; the runner's console feed may append from elsewhere.
using ConsoleQueue = base::Locked<std::vector<ConsoleLine>>;

enum class DevtoolsTab : std::uint8_t { Elements = 0, Console = 1, Data = 2, Mutations = 3 };

// The panel's state. Closing the panel keeps all of it; the console and the mutation log go on growing.
struct DevtoolsState {
  std::vector<ConsoleLine> console_lines;  // oldest first
  std::size_t console_limit = 256;
  std::shared_ptr<ConsoleQueue> console_queue = std::make_shared<ConsoleQueue>();
  std::set<std::string> console_filter;  // categories shown; empty shows all
  bool console_follow = true;             // keep the newest line in view
  std::deque<MutationLogEntry> mutation_log;  // newest last
  std::size_t mutation_limit = 512;
  bool mutations_paused = false;
  std::optional<std::string> hovered_id;
  std::optional<std::string> selected_id;
  std::set<std::string> expanded_ids;       // view-node ids open in the Elements tree
  std::set<std::string> expanded_data_ids;  // data-node ids open in the Data tab
  bool open = false;
  bool picking = false;
  DevtoolsTab active_tab = DevtoolsTab::Elements;
  float elements_scroll = 0;
  float details_scroll = 0;
  float console_scroll = 0;
  float data_scroll = 0;
  float mutations_scroll = 0;
  zog::draw::PaintColor surface_color;
  zog::draw::PaintColor border_color;
  float border_width = 0;
};

// The panel's surface and border for the light or dark theme.
struct PanelSurface {
  zog::draw::PaintColor background;
  zog::draw::PaintColor border;
  float border_width = 1;
};
[[nodiscard]] PanelSurface panel_surface(bool light);

// An sRGB colour (0xrrggbb) with an alpha, as the painter takes it.
[[nodiscard]] zog::draw::PaintColor devtools_color(std::uint32_t rgb, std::uint8_t alpha = 255);

// The colour table.
namespace colors {
inline constexpr std::uint32_t kTabBar = 0x22293c;
inline constexpr std::uint32_t kActiveTab = 0x363d50;
inline constexpr std::uint32_t kInactiveTab = 0x282f42;
inline constexpr std::uint32_t kWhite = 0xffffff;
inline constexpr std::uint32_t kInactiveText = 0xa0aab4;
inline constexpr std::uint32_t kAccent = 0x64a0ff;  // underline, headings, accent mutation kinds
inline constexpr std::uint32_t kContent = 0x1c2230;
inline constexpr std::uint32_t kMainText = 0xdce6f0;
inline constexpr std::uint32_t kSelectedRow = 0x32466e;  // alpha 200
inline constexpr std::uint32_t kTreeArrow = 0x8c96aa;
inline constexpr std::uint32_t kRowFirstWord = 0x82b4ff;
inline constexpr std::uint32_t kDivider = 0x505a6e;
inline constexpr std::uint32_t kDetailLabel = 0x788291;
inline constexpr std::uint32_t kDetailValue = 0xb4dcff;  // also data detail lines and mutation subjects
inline constexpr std::uint32_t kFilterBar = 0x1e2536;
inline constexpr std::uint32_t kChipShown = 0x3c5aa0;      // alpha 200
inline constexpr std::uint32_t kChipShownText = 0xc8dcff;
inline constexpr std::uint32_t kChipHidden = 0x283246;     // alpha 180
inline constexpr std::uint32_t kChipHiddenText = 0x788296;  // alpha 180
inline constexpr std::uint32_t kPlaceholder = 0x788296;     // alpha 180
inline constexpr std::uint32_t kLogTag = 0xb4dcff;          // alpha 200
inline constexpr std::uint32_t kWarning = 0xffc850;         // tag; row tint at alpha 18; "Paused"
inline constexpr std::uint32_t kErrorTag = 0xff6464;
inline constexpr std::uint32_t kErrorTint = 0xff5050;  // alpha 30
inline constexpr std::uint32_t kMuted = 0x8ca0be;      // console category, mutation time; alpha 200
}  // namespace colors

// Stacking offsets above the overlay z base.
namespace stacking {
inline constexpr std::int32_t kSurface = 10100;
inline constexpr std::int32_t kContent = 10105;
inline constexpr std::int32_t kTabBar = 10110;
inline constexpr std::int32_t kTab = 10120;
inline constexpr std::int32_t kUnderline = 10130;
inline constexpr std::int32_t kRowFill = 10201;  // selected row, console filter bar, console row tints
inline constexpr std::int32_t kListText = 10202;  // list text, arrows, chips, details divider
inline constexpr std::int32_t kDetails = 10203;   // chip text, details pane, "Paused"
inline constexpr std::int32_t kSwatch = 10204;
inline constexpr std::int32_t kIcon = 10250;
inline constexpr std::int32_t kLabel = 10260;  // tab labels, picker glyph
inline constexpr std::int32_t kHitRegion = 10300;
}  // namespace stacking

}  // namespace morva::inspector
