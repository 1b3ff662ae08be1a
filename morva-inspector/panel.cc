/*
 * Turns a DevtoolsState into painted tabs each frame, and turns clicks, wheel moves and keys into
 * changes of that same state. Drawing takes the state as const, so what an event changes shows at
 * the next draw. The two sides meet in the hit regions: the drawing code registers a rectangle
 * with an id, and handle_click maps the id back to a tab, chip or button. Draw functions for a tab
 * receive the content height without the tab bar but still place things in panel coordinates, so
 * their content starts at y 32. The row height and the console's end position are shared by
 * drawing and scrolling and must stay the same in both.
 */
#include "morva-inspector/panel.h"

#include <algorithm>
#include <array>
#include <fmt/format.h>

#include "morva-inspector/copied_node.h"
#include "morva-inspector/panel_drawing.h"

namespace morva::inspector {
namespace {

using zog::draw::Painter;
using zog::draw::PaintRect;

constexpr float kTabBarHeight = 32;
constexpr float kLineHeight = 18;      // console, data and mutation rows
constexpr float kFilterBarHeight = 28;
// Used by scrolled() for every tab's main list, whatever the panel's real height is.
constexpr float kScrollSlack = 168;    // the wheel stops this far short of a list's full height

struct TabSpec {
  std::string_view label;
  std::string_view icon;  // empty: no icon
};
// The order must match the DevtoolsTab enumerators: draw_tab_bar compares an index here with
// active_tab cast to a number, and handle_click casts a region id's offset back to DevtoolsTab. A
// tab added here also needs a region id between kElementsTab and kMutationsTab.
constexpr std::array<TabSpec, 4> kTabs{{{"Elements", "images/square-mouse-pointer.svg"},
                                        {"Console", "images/square-terminal.svg"},
                                        {"Data", ""},
                                        {"Mutations", ""}}};

void draw_icon(Painter& painter, std::string_view path, float x, float y, float size, zog::draw::PaintColor tint,
               std::int32_t z) {
  // The icons draw their strokes in currentColor, which takes the tint.
  painter.draw_svg_icon(std::string(path), zog::draw::Vec2{x, y}, zog::draw::Vec2{size, size},
                        zog::draw::SvgStyle{std::nullopt, tint, std::nullopt}, z);
}

void draw_tab_bar(const DevtoolsState& state, Painter& painter, float width, std::int32_t b) {
  fill(painter, 0, 0, width, kTabBarHeight, devtools_color(colors::kTabBar), b + stacking::kTabBar);
  float x = 10;
  for (std::size_t i = 0; i < kTabs.size(); ++i) {
    const TabSpec& tab = kTabs[i];
    const bool active = static_cast<std::size_t>(state.active_tab) == i;
    // With an icon the label starts at 32: 8 px of margin, the 18 px icon and a 6 px gap. Without
    // one only the 8 px margin is left.
    const float icon_offset = tab.icon.empty() ? 8 : 32;
    const float w = after(0, tab.label, 7) + icon_offset + 30;
    fill(painter, x, 3, w, 24, devtools_color(active ? colors::kActiveTab : colors::kInactiveTab), b + stacking::kTab);
    // The region covers the same rectangle as the tab's fill. The Data tab has i = 2 and gets id
    // 1203, from which handle_click subtracts kElementsTab to get 2 again.
    painter.add_hit_region(regions::kElementsTab + static_cast<std::uint32_t>(i), PaintRect{x, 3, w, 24},
                           static_cast<std::uint32_t>(b + stacking::kHitRegion));
    const auto ink = devtools_color(active ? colors::kWhite : colors::kInactiveText);
    if (!tab.icon.empty()) draw_icon(painter, tab.icon, x + 8, 6, 18, ink, b + stacking::kIcon);
    text(painter, x + icon_offset, 19, tab.label, 11, ink, b + stacking::kLabel);
    if (active) fill(painter, x, 25, w, 2, devtools_color(colors::kAccent), b + stacking::kUnderline);
    x += w + 8;
  }
  // The two buttons are placed from the right edge. In a panel 400 wide the picker spans x 340 to
  // 360 and the close button 368 to 388, which leaves 8 px between them.
  painter.add_hit_region(regions::kPicker, PaintRect{width - 60, 6, 20, 20},
                         static_cast<std::uint32_t>(b + stacking::kHitRegion));
  text(painter, width - 58, 21, "\u25CE", 14, devtools_color(state.picking ? colors::kWhite : colors::kInactiveText),
       b + stacking::kLabel);
  painter.add_hit_region(regions::kClose, PaintRect{width - 32, 6, 20, 20},
                         static_cast<std::uint32_t>(b + stacking::kHitRegion));
  draw_icon(painter, "images/x.svg", width - 32, 6, 20, devtools_color(colors::kWhite), b + stacking::kIcon);
}

// An empty filter means that no category is held back, so every chip looks switched on.
// filter_console_lines applies the same rule to the lines, and the two must agree or the chips
// would misreport what is listed.
bool chip_shown(const DevtoolsState& state, std::string_view category) {
  return state.console_filter.empty() || state.console_filter.contains(std::string(category));
}

// The scroll at which the console's newest line sits at the bottom of its view.
float console_end_scroll(std::size_t line_count, float content_height) {
  // The content height still includes the filter bar, which covers 28 px of it. With a height of
  // 200 the view is 172, so 20 lines (360 px) end at scroll 188, while 5 lines (90 px) fit and
  // give 0.
  const float view = std::max(content_height - kFilterBarHeight, 0.0f);
  return std::max(kLineHeight * static_cast<float>(line_count) - view, 0.0f);
}

// Draws the filter chips in y 32 to 60 and the lines that pass the filter from y 60 down. The
// height h is that of the content below the tab bar.
void draw_console(const DevtoolsState& state, Painter& painter, float width, float h, std::int32_t b) {
  fill(painter, 0, 32, width, kFilterBarHeight, devtools_color(colors::kFilterBar), b + stacking::kRowFill);
  float x = 6;
  for (std::size_t i = 0; i < std::size(kConsoleCategories); ++i) {
    const std::string_view name = kConsoleCategories[i];
    const bool shown = chip_shown(state, name);
    const float w = after(0, name, 7) + 16;
    fill(painter, x, 35, w, 19, shown ? devtools_color(colors::kChipShown, 200) : devtools_color(colors::kChipHidden, 180),
         b + stacking::kListText);
    // Chip i gets id 1206 + i, which handle_click uses as an index into kConsoleCategories. The
    // list and the id range up to kLastFilterChip have to grow together.
    painter.add_hit_region(regions::kFirstFilterChip + static_cast<std::uint32_t>(i), PaintRect{x, 35, w, 19},
                           static_cast<std::uint32_t>(b + stacking::kHitRegion));
    text(painter, x + 8, 49.25f, name, 11,
         shown ? devtools_color(colors::kChipShownText) : devtools_color(colors::kChipHiddenText, 180),
         b + stacking::kDetails);
    x += w + 6;
  }

  const std::vector<const ConsoleLine*> lines = filter_console_lines(state.console_lines, state.console_filter);
  const float view = std::max(h - kFilterBarHeight, 0.0f);
  // While following, the stored console_scroll is ignored and the end is worked out anew each
  // frame, so new lines stay in view without any event. The result is not written back, which is
  // why scroll_console sets the offset itself when following stops.
  const float scroll = state.console_follow ? console_end_scroll(lines.size(), h) : state.console_scroll;
  static constexpr std::array<std::string_view, 3> kTags{"[LOG]", "[WRN]", "[ERR]"};
  const std::array<zog::draw::PaintColor, 3> tag_colors{devtools_color(colors::kLogTag, 200),
                                                        devtools_color(colors::kWarning),
                                                        devtools_color(colors::kErrorTag)};
  const std::int32_t z = b + stacking::kListText;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const float top = 60 + kLineHeight * static_cast<float>(i) - scroll;
    // Rows wholly above the list are passed over one by one, and the first row below it ends the
    // loop, since tops only grow. At scroll 30, row 0 spans 30 to 48 and is skipped, while row 1
    // spans 48 to 66 and is drawn.
    if (top + kLineHeight < 60) continue;
    if (top > view + 60) break;
    const ConsoleLine& line = *lines[i];
    // The level's number indexes both kTags and tag_colors, so the two arrays must keep the
    // enumerators' order. The std::min at the lookups keeps a value above 2 inside the arrays by
    // treating it as an error.
    const auto level = static_cast<std::size_t>(line.level);
    if (line.level == ConsoleLine::Level::Warning) {
      fill(painter, 0, top, width, kLineHeight, devtools_color(colors::kWarning, 18), b + stacking::kRowFill);
    } else if (line.level == ConsoleLine::Level::Error) {
      fill(painter, 0, top, width, kLineHeight, devtools_color(colors::kErrorTint, 30), b + stacking::kRowFill);
    }
    text(painter, 10, top + 14.04f, kTags[std::min<std::size_t>(level, 2)], 11, tag_colors[std::min<std::size_t>(level, 2)], z);
    const std::string category = "[" + line.category + "]";
    text(painter, 40, top + 14.04f, category, 10.5f, devtools_color(colors::kMuted, 200), z);
    text(painter, after(44, category, 6), top + 14.04f, line.text, 12, devtools_color(colors::kMainText), z);
  }
}

// Looks the word up by the variant's index, so kWords must list the alternatives in the order
// DataNodeKind declares them. Reordering the variant would mislabel nodes, and an added
// alternative needs a word here or the index runs past the array.
std::string_view data_kind_word(const ir::DataNodeKind& kind) {
  static constexpr std::array<std::string_view, 7> kWords{"Group", "Text", "Action", "Image", "Video", "Audio", "Table"};
  return kWords[kind.index()];
}

std::string semantic_role_text(const ir::TextSemanticRole& role) {
  switch (role.role) {
    // Doubled braces are how fmt writes a literal brace, so level 2 gives "Heading { level: 2 }".
    case ir::TextSemanticRole::Role::Heading: return fmt::format("Heading {{ level: {} }}", role.level);
    case ir::TextSemanticRole::Role::Paragraph: return "Paragraph";
    case ir::TextSemanticRole::Role::Label: return "Label";
  }
  // Reached when the role holds a value outside the enumerators handled above.
  return "Paragraph";
}

// Shared by images and videos. A missing width or height adds no line, so the number of lines
// varies from one to three.
void media_details(std::vector<std::string>& out, const std::string& source, const std::optional<double>& width,
                   const std::optional<double>& height) {
  out.push_back("source: " + std::string(truncate_at_char_boundary(source, 50)));
  if (width) out.push_back(fmt::format("width: {}", *width));
  if (height) out.push_back(fmt::format("height: {}", *height));
}

// Builds the lines listed under an expanded node, in the order they are shown. An optional field
// that is not set adds no line, so callers must count rows from the result.
std::vector<std::string> data_node_details(const ir::DataNode& node) {
  std::vector<std::string> out;
  std::visit(
      [&](const auto& kind) {
        using K = std::decay_t<decltype(kind)>;
        // The alternatives have different members, so the choice is made with if constexpr: a
        // branch for another type is discarded and does not have to compile for this one.
        if constexpr (std::is_same_v<K, ir::data_kind::Group>) {
          if (kind.label) out.push_back("label: " + *kind.label);
          if (kind.description) out.push_back("desc: " + *kind.description);
          // Stands in for both fields so that the expanded group still shows something. A
          // widget_id line may follow it.
          if (!kind.label && !kind.description) out.push_back("(empty group)");
        } else if constexpr (std::is_same_v<K, ir::data_kind::Text>) {
          out.push_back("text: \"" + std::string(truncate_at_char_boundary(kind.text, 60)) + "\"");
          if (kind.label) out.push_back("label: " + *kind.label);
          if (kind.semantic_role) out.push_back("role: " + semantic_role_text(*kind.semantic_role));
        } else if constexpr (std::is_same_v<K, ir::data_kind::Action>) {
          out.push_back("label: " + kind.label);
          if (kind.action) out.push_back("action: " + *kind.action);
          if (kind.href) out.push_back("href: " + *kind.href);
          if (kind.intent) out.push_back("intent: " + *kind.intent);
        } else if constexpr (std::is_same_v<K, ir::data_kind::Image> || std::is_same_v<K, ir::data_kind::Video>) {
          media_details(out, kind.source, kind.width, kind.height);
        } else if constexpr (std::is_same_v<K, ir::data_kind::Audio>) {
          out.push_back("source: " + std::string(truncate_at_char_boundary(kind.source, 50)));
        } else {
          // Tables land here as the last remaining kind. A new alternative would too, and would
          // fail to compile unless it also had columns and rows.
          out.push_back(fmt::format("{} cols, {} rows", kind.columns.size(), kind.rows.size()));
        }
      },
      node.kind);
  // Applies to every kind, so it comes after the visit and is the last line when present.
  if (node.widget_id) out.push_back("widget_id: " + *node.widget_id);
  return out;
}

// Lays the Data tab out row by row; rows outside the content are skipped before their text is built.
class DataRows {
 public:
  // The content rectangle starts below the tab bar, at y 32. draw_data_row adds 2 to the z kept
  // here when it draws the text.
  DataRows(const DevtoolsState& state, Painter& painter, float width, float h, std::int32_t b)
      : painter_(painter), content_{0, 32, width, h}, scroll_(state.data_scroll), z_(b + 10200) {}

  // Repeats the test in draw_data_row, and the two must agree, or entry() would skip a row that
  // should be drawn. At scroll 40, row 1 spans 10 to 28 and is hidden above y 32, while row 2
  // spans 28 to 46 and counts as visible.
  [[nodiscard]] bool visible() const {
    const float top = static_cast<float>(row_) * kLineHeight + content_.y - scroll_;
    return top + kLineHeight >= content_.y && top <= content_.y + content_.height;
  }
  void heading(std::string_view label) { put(10, label, colors::kAccent, true); }
  // Calls make_text only for a visible row, which saves formatting the rest of a long list; it
  // must therefore have no side effect that others rely on. The call happens before entry()
  // returns, so a lambda may capture loop variables by reference. A hidden row still advances the
  // counter, or all later rows would move up.
  template <class MakeText>
  void entry(MakeText&& make_text) {
    if (visible()) {
      put(26, make_text(), colors::kMainText, false);
    } else {
      ++row_;
    }
  }
  // Takes finished text, so unlike entry() it saves no string building for a row out of view;
  // draw_data_row just does not paint it.
  void detail(std::string_view line) { put(42, line, colors::kDetailValue, false); }
  // Calls draw_data_row directly because put() takes a color without an alpha, and this row is
  // drawn with alpha 180.
  void none() {
    draw_data_row(painter_, content_, scroll_, row_++, 26, "(none)", devtools_color(colors::kPlaceholder, 180), z_,
                  false);
  }
  void blank() { ++row_; }

 private:
  void put(float x, std::string_view line, std::uint32_t color, bool heading) {
    draw_data_row(painter_, content_, scroll_, row_++, x, line, devtools_color(color), z_, heading);
  }
  Painter& painter_;
  PaintRect content_;
  float scroll_;
  std::int32_t z_;
  // The next row's index, shared by all the methods. Each call uses up exactly one row, drawn or
  // not, which makes the order of calls the order on screen.
  std::size_t row_ = 0;
};

void draw_data(const DevtoolsState& state, const ir::DataDocument* document, Painter& painter, float width, float h,
               std::int32_t b) {
  // Takes the place of a null document, so the tab still shows its three headings, each with
  // "(none)" below it.
  static const ir::DataDocument kEmpty;
  const ir::DataDocument& data = document ? *document : kEmpty;
  DataRows rows(state, painter, width, h, b);
  rows.heading("Data Nodes");
  for (const ir::DataNode& node : data.nodes) {
    // Expansion is kept by node id, not by position, so it survives a reordering of the nodes, and
    // nodes with the same id open together.
    const bool expanded = state.expanded_data_ids.contains(node.node_id);
    rows.entry([&] {
      return fmt::format("{} {} [{}]", expanded ? "\u25BC" : "\u25B6", node.node_id, data_kind_word(node.kind));
    });
    if (expanded) {
      for (const std::string& line : data_node_details(node)) rows.detail(line);
    }
  }
  if (data.nodes.empty()) rows.none();
  rows.blank();
  rows.heading("Bindings");
  for (const ir::DataBinding& binding : data.bindings) {
    rows.entry([&] {
      return fmt::format("{} \u2192 {} [{}]", binding.path, binding.target, describe_binding_mode(binding.mode));
    });
  }
  if (data.bindings.empty()) rows.none();
  rows.blank();
  rows.heading("Channels");
  for (const ir::DataChannel& channel : data.channels) {
    rows.entry([&] { return fmt::format("{} [{}]", channel.channel_id, describe_channel_kind(channel.kind)); });
  }
  if (data.channels.empty()) rows.none();
}

// Kinds are compared exactly and with case, apart from the "3D:" family, which is matched by its
// prefix. An unlisted kind still shows, in the main text color.
std::uint32_t mutation_kind_color(std::string_view kind) {
  if (kind == "SetSlots" || kind == "MountPartial" || kind == "IrDiff") return colors::kAccent;
  if (kind == "ReplaceText" || kind == "HttpGetReplaceText" || kind == "HttpFetch") return 0x50c878;
  if (kind == "OpenOverlay" || kind == "CloseOverlay" || kind == "DispatchIntent") return 0xffb450;
  if (kind.starts_with("3D:")) return 0xb482ff;
  return colors::kMainText;
}

void draw_mutations(const DevtoolsState& state, Painter& painter, float h, std::int32_t b) {
  float list_top = 32;
  if (state.mutations_paused) {
    text(painter, 10, 46.04f, "\u23F8 Paused", 12, devtools_color(colors::kWarning), b + stacking::kDetails);
    // The pause line takes one 18 px row, so the list below it starts at 50 instead of 32.
    list_top = 50;
  }
  const std::int32_t z = b + stacking::kListText;
  if (state.mutation_log.empty()) {
    text(painter, 10, list_top + 14.04f, "No mutations recorded", 12, devtools_color(colors::kPlaceholder, 180), z);
    return;
  }
  for (std::size_t i = 0; i < state.mutation_log.size(); ++i) {
    const float top = list_top + kLineHeight * static_cast<float>(i) - state.mutations_scroll;
    if (top + kLineHeight < 32) continue;
    if (top > h + 32) break;
    const MutationLogEntry& entry = state.mutation_log[i];
    const float baseline = top + 14.04f;
    // The milliseconds are padded to three digits so that the fraction reads correctly: 12345
    // gives "[+12.345s]" and 5 gives "[+0.005s]".
    const std::string time = fmt::format("[+{}.{:03}s]", entry.time_ms / 1000, entry.time_ms % 1000);
    text(painter, 10, baseline, time, 11, devtools_color(colors::kMuted, 200), z);
    const float kind_x = after(16, time, 6);
    text(painter, kind_x, baseline, entry.kind, 12, devtools_color(mutation_kind_color(entry.kind)), z);
    // From here x is a running position. The subject moves it on only when there is one, so
    // without a subject the detail follows the kind directly.
    float x = after(kind_x, entry.kind, 7) + 4;
    if (!entry.subject.empty()) {
      text(painter, x, baseline, " \u2192 ", 12, devtools_color(colors::kInactiveText, 200), z);
      text(painter, x + 27.5f, baseline, entry.subject, 12, devtools_color(colors::kDetailValue), z);
      // Moves past the 27.5 px kept for the arrow, then past the subject's width and a 4 px gap.
      x += 27.5f + after(0, entry.subject, 6.5f) + 4;
    }
    if (!entry.detail.empty()) {
      text(painter, x, baseline, " \u2014 ", 12, devtools_color(colors::kDetailLabel, 200), z);
      text(painter, x + 20, baseline, entry.detail, 12, devtools_color(0xc8d2dc, 220), z);
    }
  }
}

// The wheel on the tab shown: the offset moves against dy and stays within the list.
float scrolled(float offset, float dy, float list_height) {
  // A list shorter than the slack gets a limit of 0 and does not scroll; the std::max is also
  // needed because std::clamp requires its upper bound not to be below the lower. For 40 rows of
  // 18 px the limit is 720 - 168 = 552, so offset 540 with dy -30 stops at 552 rather than 570.
  const float max = std::max(list_height - kScrollSlack, 0.0f);
  return std::clamp(offset - dy, 0.0f, max);
}

// Leaves or resumes following as the wheel moves. The end is taken from the filtered lines, as in
// draw_console, because it has to be the position that was on screen.
void scroll_console(DevtoolsState& state, float dy, const PanelInput& input) {
  const float h = std::max(input.height - kTabBarHeight, 0.0f);
  const std::size_t shown = filter_console_lines(state.console_lines, state.console_filter).size();
  const float end = console_end_scroll(shown, h);
  // Scrolling up leaves the newest line; the view starts from where it was drawn.
  if (state.console_follow && dy > 0) {
    // The stored offset may be stale while following, so it is replaced by the end before dy is
    // applied; otherwise the view would jump to wherever it was last left.
    state.console_follow = false;
    state.console_scroll = end;
  }
  // The limit counts all lines, not just the filtered ones. In a panel 200 high with 50 unfiltered
  // lines the end is 900 - 140 = 760 and the limit 930 - 168 = 762. When the lines fit, the end is
  // 0, so a scroll up that has just cleared console_follow sets it again below.
  state.console_scroll =
      scrolled(state.console_scroll, dy, kLineHeight * static_cast<float>(state.console_lines.size()) + 30);
  // Reaching the end follows the newest line again.
  if (state.console_scroll >= end) state.console_follow = true;
}

// Moves the active tab's offsets and always reports the wheel as used, even when an offset is
// already at its limit.
bool handle_scroll(DevtoolsState& state, const PanelScroll& scroll, const PanelInput& input) {
  const float dy = scroll.dy;
  switch (state.active_tab) {
    case DevtoolsTab::Elements: {
      // The element tree comes before the view document, as in build_devtools_panel. With neither
      // there are 0 nodes, the list height is 100 and the limit becomes 0.
      const std::size_t nodes = input.element_tree   ? input.element_tree->size()
                                : input.view_document ? input.view_document->nodes.size()
                                                      : 0;
      // Counts 20 px for every node of the tree, including those inside collapsed ones. With 30
      // nodes the height is 700 and the limit 532.
      state.elements_scroll = scrolled(state.elements_scroll, dy, 20 * static_cast<float>(nodes) + 100);
      // The details pane moves by the same dy as the tree, wherever the pointer is, within a fixed
      // range of 0 to 450.
      state.details_scroll = std::min(std::max(state.details_scroll - dy, 0.0f), 450.0f);
      break;
    }
    case DevtoolsTab::Console: scroll_console(state, dy, input); break;
    case DevtoolsTab::Data:
      state.data_scroll = scrolled(state.data_scroll, dy,
                                   kLineHeight * static_cast<float>(input.data_node_count + input.binding_count + 6));
      break;
    case DevtoolsTab::Mutations:
      state.mutations_scroll =
          scrolled(state.mutations_scroll, dy, kLineHeight * static_cast<float>(state.mutation_log.size()));
      break;
  }
  return false;
}

// Handles the panel's own regions first and gives every other press to the tree. Returns false
// when the click was used, so each branch that changes the state returns at once.
bool handle_click(DevtoolsState& state, const PanelClick& click, const PanelInput& input) {
  // Acting on the press alone keeps one click from toggling the picker or a chip twice.
  if (click.state == ButtonState::Released) return true;
  if (click.hit_region) {
    const std::uint32_t id = *click.hit_region;
    if (id == regions::kClose) {
      state.open = false;
      return false;
    }
    // The range check has to come before the cast, which turns ids 1201 to 1204 into tab numbers 0
    // to 3.
    if (id >= regions::kElementsTab && id <= regions::kMutationsTab) {
      state.active_tab = static_cast<DevtoolsTab>(id - regions::kElementsTab);
      return false;
    }
    if (id == regions::kPicker) {
      state.picking = !state.picking;
      return false;
    }
    if (id >= regions::kFirstFilterChip && id <= regions::kLastFilterChip) {
      const std::string category(kConsoleCategories[id - regions::kFirstFilterChip]);
      // erase() returns how many entries it removed, so this toggles the category in one step.
      // From an empty filter, the first click leaves just that category showing; removing the last
      // one brings every line back.
      if (!state.console_filter.erase(category)) state.console_filter.insert(category);
      return false;
    }
  }
  // Reached by a press with no region and by one whose id is not the panel's. The height and the
  // choice of tree repeat those in build_devtools_panel, so that the click is matched against the
  // same rows that were drawn.
  const float content_height = std::max(input.height - kTabBarHeight, 0.0f);
  if (input.element_tree) {
    return elements_tree_click(state, input.element_tree, click.x, click.y, input.width, content_height);
  }
  return elements_tree_click(state, input.view_document, click.x, click.y, input.width, content_height);
}

bool handle_key(const DevtoolsState& state, const PanelKey& key, const PanelInput& input) {
  // Shift, control and alt are not looked at, so the shortcut also works while they are held. Any
  // other key, and a copy with nothing selected, is reported as unused.
  const bool copy = key.state == ButtonState::Pressed && key.super && key.key_code == keys::kC;
  if (!copy || !state.selected_id) return true;
  // The view document is searched first, so an id it holds is copied from there even if the page
  // has one too. An id not found there goes on to the page.
  if (input.view_document != nullptr) {
    if (const ir::IrViewNode* node = ir::find_view_node(input.view_document->nodes, *state.selected_id)) {
      write_copied_node(*node, input.clipboard);
      return false;
    }
  }
  // A node picked on a web page: the page's own record of it.
  if (input.runtime == nullptr) return true;
  // The optional holds the node for the length of this function, so the reference passed to
  // write_copied_node stays valid during the call. If the page has no such node, nothing is
  // written and the key counts as unused.
  const std::optional<ir::IrViewNode> page_node = input.runtime->web_node(*state.selected_id);
  if (!page_node) return true;
  write_copied_node(*page_node, input.clipboard);
  return false;
}

}  // namespace

// Paints from back to front: surface, border, tab bar, then the active tab clipped to the area
// below the bar. All layers are offsets from b, so the caller can lift the whole panel by changing
// one number.
void build_devtools_panel(const DevtoolsState& state, const ir::IrViewDocument* view_document,
                          const ir::DataDocument* data_document, const NodeBoxes& boxes, Painter& painter,
                          float width, float height, std::int32_t b, const ElementTree* element_tree) {
  fill(painter, 0, 0, width, height, state.surface_color, b + stacking::kSurface);
  // The four edges lie inside the panel's bounds and do not enlarge it: with height 200 and a
  // border of 2 the bottom edge starts at y 198.
  if (const float bw = state.border_width; bw > 0) {
    const std::int32_t z = b + stacking::kSurface;
    fill(painter, 0, 0, width, bw, state.border_color, z);
    fill(painter, 0, height - bw, width, bw, state.border_color, z);
    fill(painter, 0, 0, bw, height, state.border_color, z);
    fill(painter, width - bw, 0, bw, height, state.border_color, z);
  }
  draw_tab_bar(state, painter, width, b);

  // Returning before the clip is pushed keeps push and pop paired. A return added between them
  // would leave the clip in place for whatever is drawn next.
  const float h = std::max(height - kTabBarHeight, 0.0f);
  // A panel no taller than its tab bar has no content to draw.
  if (h <= 0) return;
  fill(painter, 0, kTabBarHeight, width, h, devtools_color(colors::kContent), b + stacking::kContent);
  // The lists draw rows that are only partly in view, and the clip cuts them at the content's
  // edges. The tab bar is drawn before it and is not affected.
  painter.push_clip_rect(PaintRect{0, kTabBarHeight, width, h});
  switch (state.active_tab) {
    case DevtoolsTab::Elements:
      if (element_tree) {
        draw_elements_tab(state, element_tree, boxes, painter, width, h, b);
      } else {
        draw_elements_tab(state, view_document, boxes, painter, width, h, b);
      }
      break;
    case DevtoolsTab::Console: draw_console(state, painter, width, h, b); break;
    case DevtoolsTab::Data: draw_data(state, data_document, painter, width, h, b); break;
    case DevtoolsTab::Mutations: draw_mutations(state, painter, h, b); break;
  }
  painter.pop_clip();
}

// Picks the handler from the event's type at compile time. Moves are always passed on, wheel
// events are always used, and clicks and keys depend on what they meet; the last branch takes
// PanelKey.
bool handle_panel_event(DevtoolsState& state, const PanelEvent& event, const PanelInput& input) {
  return std::visit(
      [&](const auto& e) -> bool {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, PanelClick>) {
          return handle_click(state, e, input);
        } else if constexpr (std::is_same_v<E, PanelMove>) {
          return true;
        } else if constexpr (std::is_same_v<E, PanelScroll>) {
          return handle_scroll(state, e, input);
        } else {
          return handle_key(state, e, input);
        }
      },
      event);
}

void draw_data_row(Painter& painter, const PaintRect& content, float scroll, std::size_t row, float x,
                   std::string_view line, zog::draw::PaintColor color, std::int32_t z, bool heading) {
  (void)heading;  // a heading may run to 700 px and an entry to 400 px; the painter's runs are not cut
  // With content.y 32 and scroll 10, row 3 has its top at 54 + 32 - 10 = 76 and its baseline at
  // 90.04. Rows that just touch an edge are still drawn.
  const float top = static_cast<float>(row) * kLineHeight + content.y - scroll;
  if (top + kLineHeight < content.y || top > content.y + content.height) return;
  text(painter, content.x + x, top + 14.04f, line, 12, color, z + 2);
}

std::string_view describe_binding_mode(ir::DataBindingMode mode) {
  switch (mode) {
    case ir::DataBindingMode::Pull: return "Pull";
    case ir::DataBindingMode::Push: return "Push";
    case ir::DataBindingMode::Duplex: return "Duplex";
  }
  // Covers a value outside the three enumerators, which is shown as "Pull".
  return "Pull";
}

std::string_view describe_channel_kind(ir::DataChannelKind kind) {
  // Every kind other than RequestResponse is shown as "Broadcast", so a new enumerator would need
  // its own case here.
  return kind == ir::DataChannelKind::RequestResponse ? "RequestResponse" : "Broadcast";
}

// Keeps the lines' order and returns pointers into the caller's vector rather than copies. They
// are valid only until that vector is changed or destroyed, so the result should be used at once
// and not stored.
std::vector<const ConsoleLine*> filter_console_lines(const std::vector<ConsoleLine>& lines,
                                                     const std::set<std::string>& filter) {
  std::vector<const ConsoleLine*> out;
  // Reserves for the case where every line passes, so the vector does not have to grow during the
  // loop.
  out.reserve(lines.size());
  for (const ConsoleLine& line : lines) {
    if (filter.empty() || filter.contains(line.category)) out.push_back(&line);
  }
  return out;
}

}  // namespace morva::inspector
