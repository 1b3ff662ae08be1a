// The description of a web page for assistive technology, rebuilt in full after each frame: a flat list of
// nodes with a role, a name, a few states, bounds in window coordinates and their children, plus the focused
// node. Elements that assistive tools would not show are skipped and their shown descendants lift to the
// nearest shown ancestor. It can be written out as JSON for diagnostics and tests.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morva-web/dom/form_controls/form_control_state.h"
#include "morva-web/dom/view_document.h"
#include "morva-base/error.h"
#include "morva-base/geometry.h"

namespace morva::scene {

enum class AccessibilityRole : std::uint8_t {
  Window,
  Link,
  Button,
  MultilineTextInput,
  DropDownList,
  Label,
  Heading,
  Paragraph,
  CheckBox,
  RadioButton,
  PasswordInput,
  TextInput,
};

// The role's name in the JSON form, in snake case ("check_box").
[[nodiscard]] std::string_view role_name(AccessibilityRole role);

enum class AccessibleToggle : std::uint8_t { Off, On };

struct AccessibilityBounds {
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;

  friend bool operator==(const AccessibilityBounds&, const AccessibilityBounds&) = default;
};

struct AccessibilityNode {
  AccessibilityRole role = AccessibilityRole::Label;
  std::optional<AccessibilityBounds> bounds;
  std::optional<std::string> name;
  std::optional<std::string> placeholder;
  std::optional<std::string> value;
  std::optional<AccessibleToggle> toggle;
  bool disabled = false;
  bool focusable = false;
  bool clickable = false;
  bool editable = false;
  std::vector<std::uint64_t> children;  // in document order
};

// Node ids: the window is 1; document node n is n + 2.
inline constexpr std::uint64_t kWindowNodeId = 1;

struct AccessibilityUpdate {
  std::vector<std::pair<std::uint64_t, AccessibilityNode>> nodes;  // the window node first
  std::uint64_t focus = kWindowNodeId;
};

// A laid-out node's box in the page's CSS pixels; none when the node has no layout.
using LayoutRectLookup = std::function<std::optional<base::Rect>(web::NodeId)>;

// The box layout gave a live node: the one place the page's geometry is read for accessibility.
[[nodiscard]] std::optional<base::Rect> node_layout_rect(const web::ViewDocument& document, web::NodeId id);

enum class AccessibilityInputKind : std::uint32_t { Document = 0, DocumentWithFocus = 1, NoDocument = 2 };

struct AccessibilityInput {
  AccessibilityInputKind kind = AccessibilityInputKind::NoDocument;
  web::NodeId focus = 0;  // meaningful with `DocumentWithFocus`
  const web::ViewDocument* document = nullptr;
  const web::FormControlStates* controls = nullptr;
  LayoutRectLookup rects;
  double origin_x = 0;  // the page viewport's position in the window, added to every rectangle
  double origin_y = 0;
};

// Whether assistive tools are shown the node: never style, script, head and title; always links, form controls,
// labels, forms and elements with a role or tab index; otherwise when the node has text of its own.
[[nodiscard]] bool is_node_exposed(const web::ViewDocument& document, web::NodeId id);

// The trimmed texts of the node's text children, joined by single spaces.
[[nodiscard]] std::string node_direct_text(const web::ViewDocument& document, web::NodeId id);

// Fills `out` for a window of the given logical size and returns the focused node's id. Never fails: whatever is
// missing leaves its property unset.
std::uint64_t build_accessibility_nodes(AccessibilityUpdate& out, float window_width, float window_height,
                                        const AccessibilityInput& input);

// The update as JSON: {"focus": id, "nodes": [{"id", "role", "name"?, "bounds"? [x0, y0, x1, y1], ...}]}.
[[nodiscard]] std::string accessibility_json(const AccessibilityUpdate& update);

// The tree of a page shown in a window of width × height at the window's origin, written as JSON to `path`.
[[nodiscard]] base::Result<void> write_accessibility_json(const std::filesystem::path& path,
                                                          const web::ViewDocument& document,
                                                          const web::FormControlStates& controls, float width,
                                                          float height);

}  // namespace morva::scene
