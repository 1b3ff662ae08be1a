// What the window runner hands the developer tools beyond the scene handler's present operations: its window
// events and the answer to them, the covered zones of the viewport, the frame context of overlay painting and the
// runtime host through which the shown scene is read. Declared here until the scene handler carries them; the
// forms are the runner's, so they can move there unchanged.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "morva-base/geometry.h"
#include "morva-inspector/elements_view.h"
#include "morva-ir/view_node.h"
#include "morva-scene/window/frames/scene_handler.h"

namespace morva::ir {
struct IrViewDocument;
struct DataDocument;
}  // namespace morva::ir

namespace morva::inspector {

using base::Rect;

// A part of the window the page's viewport keeps but something is drawn over.
struct CoveredRegion {
  Rect rect;
  std::uint32_t marker = 1;
  friend bool operator==(const CoveredRegion&, const CoveredRegion&) = default;
};

struct ViewportLayout {
  std::vector<CoveredRegion> covered;
  Rect viewport;
};

// What the handler answers to an event or notice.
struct SceneAnswer {
  std::vector<std::string> commands;  // shell commands for the runner
  bool redraw = false;
  bool viewport_changed = false;  // ask the viewport layout again
  bool pass_on = false;           // handle_event only: the event goes on to the page
};

// The runner's key codes.
namespace keys {
inline constexpr std::uint32_t kLetterA = 0;  // A to Z are 0 to 25
inline constexpr std::uint32_t kC = kLetterA + 2;
inline constexpr std::uint32_t kI = kLetterA + 8;
inline constexpr std::uint32_t kF1 = 36;  // F1 to F12 are 36 to 47
inline constexpr std::uint32_t kF12 = kF1 + 11;
}  // namespace keys

enum class ButtonState : std::uint8_t { Pressed = 0, Released = 1 };

struct PointerEvent {
  enum class Action : std::uint8_t { Button = 0, Moved = 1, Wheel = 2 };
  float x = 0;  // window logical pixels
  float y = 0;
  std::optional<std::uint32_t> hit_region;  // the painter's topmost hit region under the pointer, last frame
  Action action = Action::Moved;
  std::uint8_t click_count = 0;
  std::uint8_t button = 0;
  ButtonState state = ButtonState::Pressed;
  float wheel_dx = 0;
  float wheel_dy = 0;
};

struct KeyEvent {
  std::uint32_t key_code = 0;
  bool shift = false;
  bool control = false;
  bool alt = false;
  bool super = false;
  ButtonState state = ButtonState::Pressed;
  bool repeat = false;  // an auto-repeat of a held key
};

struct FocusEvent {
  bool focused = false;
};

struct CommandEvent {
  std::string name;
  std::string argument;
};

// Input-method and other events the developer tools do not read.
struct OtherSceneEvent {};

using SceneEvent = std::variant<PointerEvent, KeyEvent, FocusEvent, CommandEvent, OtherSceneEvent>;

// A node of the shown scene: its text id, or a numeric id when it has none.
struct NodeRef {
  std::optional<std::string> text_id;
  std::uint32_t numeric_id = 0;
  // The id the developer tools know it by: the text id, or the number in decimal.
  [[nodiscard]] std::string display_id() const { return text_id ? *text_id : std::to_string(numeric_id); }
};

struct WebHit {
  NodeRef node;
  ir::ViewNodeKind kind = ir::ViewNodeKind::Box;
  Rect rect;
};

// Read access to the shown scene; every pointer may be null when nothing is shown.
struct SceneContext {
  const ir::IrViewDocument* view_document = nullptr;
  const ir::DataDocument* data_document = nullptr;
  const std::unordered_map<std::string, Rect>* node_rects = nullptr;  // page coordinates
  const NodeBoxes* layout_boxes = nullptr;
  // The live page's elements, when a web page is shown rather than a view document.
  const ElementTree* page_tree = nullptr;
};

class RuntimeHost {
 public:
  virtual ~RuntimeHost() = default;
  [[nodiscard]] virtual SceneContext scene_context() const = 0;
  // The node under a window point: the web document's geometry first, then the shown scene's node rectangles.
  [[nodiscard]] virtual std::optional<WebHit> web_hit_test(float x, float y) const = 0;
  // A node of the live web page, by the id its hit gave it: its box where the window shows it now, in window
  // coordinates (a scrolled container's and a fixed box's placement applied, as the hit test has them); nothing
  // without a page or such a box.
  [[nodiscard]] virtual std::optional<Rect> web_node_box(std::string_view id) const = 0;
  // A node of the live web page, by the id its hit gave it, as a view-format record: what the copy shortcut
  // writes for a node the shown view document does not hold. Nothing without a page or such a node.
  [[nodiscard]] virtual std::optional<ir::IrViewNode> web_node(std::string_view id) const = 0;
};

// What overlay painting knows of the frame, and its layers: the runner's own forms.
using FrameContext = morva::scene::OverlayFrame;
using OverlayLayer = morva::scene::OverlayLayer;

}  // namespace morva::inspector
