// What the painting of a precompiled view keeps between frames: the walk's layout results, the hit regions and
// hit ids, the open overlays, the scroll containers, and one state record per widget, keyed by the element id.
// Painting creates the records on an element's first paint; clicks change them between frames.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "morva-css/computed_style.h"
#include "morva-ir/keyframes.h"
#include "morva-ir/view_document.h"
#include "morva-scene/animation/keyframes.h"
#include "morva-scene/animation/transition_engine.h"
#include "morva-scene/paint/canvas3d_pass.h"
#include "morva-scene/paint/controls/date_picker.h"
#include "morva-scene/paint/image_source.h"
#include "morva-scene/paint/scroll_containers.h"
#include "morva-scene/views/media_players.h"
#include "morva-scene/views/node_graph.h"
#include "zog-draw/display_list/draw_cmd.h"
#include "zog-draw/hit/hit_ids.h"
#include "zog-draw/paint_color.h"
#include "zog-text/layout/text_layout.h"

namespace morva::scene {

class ViewNodeIndex;

// Which nodes a view has: its root, its node count and the revision of its nodes (`ViewSceneState::view_revision`).
struct ViewStructureKey {
  std::string root;
  std::size_t node_count = 0;
  std::uint64_t revision = 0;
  friend bool operator==(const ViewStructureKey&, const ViewStructureKey&) = default;
};

// One laid-out node of the view; x and y are absolute once the walk has published them.
struct ViewLayoutBox {
  std::uint32_t extra_present = 0;
  std::array<std::uint8_t, 24> extra{};
  float x = 0.0f;
  float y = 0.0f;
  float width = 0.0f;
  float height = 0.0f;
  std::uint32_t order = 0;
  std::array<std::uint8_t, 2> flags{};
};

struct ViewHitRegion {
  zog::draw::PaintRect rect;
  std::int32_t z = 0;
};

// A view element that scrolls: its clamped offsets, the pointer's hover and the time of the last scroll (seconds
// since the state's reference instant), from which its bars fade.
struct ViewScrollState {
  ScrollState scroll;
  zog::draw::PaintRect box;
  bool hovered = false;
  double last_scroll_seconds = 0.0;
};

struct CheckboxState {
  std::optional<std::string> label;
  std::optional<std::string> error;
  zog::draw::PaintRect rect;
  zog::draw::PaintColor text_color;
  zog::draw::PaintColor background;
  zog::draw::PaintColor border_color;
  zog::draw::PaintColor check_color;
  float font_size = 16.0f;
  float border_width = 2.0f;
  bool checked = false;
  bool focused = false;
};

struct RadioState {
  std::optional<std::string> label;
  std::optional<std::string> error;
  float center_x = 0.0f;
  float center_y = 0.0f;
  zog::draw::PaintColor text_color;
  zog::draw::PaintColor background;
  zog::draw::PaintColor border_color;
  zog::draw::PaintColor check_color;
  float radius = 0.0f;
  float font_size = 16.0f;
  float border_width = 2.0f;
  bool checked = false;
  bool focused = false;
};

struct ToggleState {
  std::optional<std::string> label;
  std::optional<std::string> error;
  zog::draw::PaintRect rect;  // the track: (x, y, track width, height)
  zog::draw::PaintColor text_color;
  zog::draw::PaintColor on_color;
  zog::draw::PaintColor off_color;
  zog::draw::PaintColor knob_color;
  zog::draw::PaintColor border_color;
  float font_size = 16.0f;
  float border_width = 0.0f;
  bool checked = false;
  bool focused = false;
};

struct EdgePadding {
  float left = 0.0f;
  float right = 0.0f;
  float top = 0.0f;
  float bottom = 0.0f;
};

struct SelectState {
  std::optional<std::size_t> selected;
  bool hover_active = false;
  std::size_t hovered = 0;
  std::string display_text;
  std::string placeholder;
  std::vector<std::string> options;
  std::optional<std::string> label;
  std::optional<std::string> error;
  zog::draw::PaintRect rect;
  zog::draw::PaintColor text_color;
  zog::draw::PaintColor placeholder_color;
  zog::draw::PaintColor background;
  zog::draw::PaintColor border_color;
  float font_size = 16.0f;
  EdgePadding padding{14.0f, 14.0f, 10.0f, 10.0f};
  float border_width = 1.0f;
  float corner_radius = 0.0f;
  bool showing_placeholder = true;
  bool open = false;
  bool focused = false;
};

struct FileInputState {
  std::vector<std::string> files;
  std::string button_text;
  std::optional<std::string> label;
  std::optional<std::string> error;
  zog::draw::PaintRect rect;
  zog::draw::PaintColor label_color;
  zog::draw::PaintColor box_color;
  zog::draw::PaintColor button_color;
  zog::draw::PaintColor button_text_color;
  zog::draw::PaintColor names_color;
  float font_size = 14.0f;
  float corner_radius = 0.0f;
  bool multiple = false;
  bool focused = false;
  bool hovered = false;
  std::vector<std::string> accept;  // extensions without the dot
};

// The part of a view's input box that a click reads and writes.
struct InputBoxState {
  std::string input_type = "text";
  std::string value;
  double step = 1.0;
  std::optional<double> min;
  std::optional<double> max;
  zog::draw::PaintRect rect;
  float padding_left = 0.0f;
  float padding_right = 0.0f;
  float font_size = 16.0f;
  css::TextAlign text_align = css::TextAlign::Start;
  float scroll_offset = 0.0f;
  bool click_blocked = false;
  std::size_t anchor = 0;
  std::size_t focus = 0;
  std::size_t caret = 0;
  bool mouse_selecting = false;
  std::optional<std::pair<float, float>> press_point;
  bool focused = false;
  // The value laid out in the box's font, when the box has laid it out.
  std::optional<zog::text::TextLayout> layout;
  // Set by a click that moves the caret; the caret's blink starts over from it.
  bool caret_blink_restart = false;
  bool read_only = false;
  // The font the value is edited with: a CSS family list, a weight, a style.
  std::string font_family;
  float font_weight = 400.0f;
  bool italic = false;
  // Validation: the rules and the message they give (none while the value passes).
  bool required = false;
  std::optional<std::size_t> min_length;  // Unicode scalar values
  std::optional<std::size_t> max_length;
  std::optional<std::string> pattern;
  std::optional<std::string> error_message;  // replaces every built-in message
  std::optional<std::string> validation_message;
  // Shown while the value is empty.
  std::string placeholder;
  // The node's default value as last shown: while the value still equals it the user has not edited it, and a
  // new default value replaces it.
  std::optional<std::string> shown_default;
};

// The part of a view's text area that a click reads and writes.
struct TextAreaState {
  zog::draw::PaintRect rect;
  float padding_x = 0.0f;
  float padding_y = 0.0f;
  float scroll_y = 0.0f;
  float font_size = 16.0f;
  bool click_blocked = false;
  std::size_t anchor = 0;
  std::size_t focus = 0;
  std::size_t caret = 0;
  std::optional<float> preferred_column;
  bool mouse_selecting = false;
  std::optional<std::pair<float, float>> press_point;
  std::optional<zog::text::TextLayout> layout;
  // The text, kept with the layout's after every edit.
  std::string value;
  bool focused = false;
  std::optional<float> wrap_width;
  float line_height = 1.2f;  // times the font size
  bool caret_blink_restart = false;
  std::string placeholder;
  std::optional<std::string> shown_default;
};

// Which widget took the last click.
enum class FocusKind : std::uint8_t {
  InputBox = 1,
  TextArea = 2,
  Checkbox = 4,
  Radio = 5,
  Select = 6,
  FileInput = 7,
  DatePicker = 8,
  Toggle = 9,
  NodeGraph = 11,
};

// The painting state of a shown view.
struct ViewSceneState {
  // Width, height, scroll x and scroll y of the last walk.
  std::array<float, 4> view_viewport{};
  // Bottom and right of everything painted this frame.
  std::array<float, 2> painted_extent{};
  float paint_overscan = 0.0f;
  std::optional<ir::SortedBreakpoints> view_breakpoints;
  std::optional<std::string> active_breakpoint_name;
  std::optional<float> view_content_width;
  std::optional<float> view_content_height;
  // Another view, or one whose nodes changed, has another key.
  std::optional<ViewStructureKey> animation_view_key;
  std::optional<ViewStructureKey> structure_view_key;
  // Runs the view's animations; emptied when another view is shown.
  TransitionEngine scene_engine;
  // The view's keyframe animations by name, converted, and the nodes whose CSS animation was started.
  std::unordered_map<std::string, KeyframeAnimation> view_animation_registry;
  std::unordered_set<std::string> view_animations_started;
  std::unordered_map<std::string, std::string> view_parent_ids;
  std::unordered_map<std::string, ViewScrollState> view_scroll_states;
  std::unordered_map<std::string, ViewLayoutBox> view_layout_boxes;
  // Which layout the boxes are of: a new number for every layout of any view in the process (0: never laid out),
  // so that what is built from the boxes can be kept until the next one.
  std::uint64_t view_layout_generation = 0;
  std::unordered_map<std::string, css::ComputedStyle> view_resolved_styles;
  std::unordered_map<std::string, ViewHitRegion> view_hit_regions;
  // Seconds from the scene's reference instant to now, as the frame sees it (scrollbar fades count from it).
  double now_seconds = 0.0;

  // Where the view's image sources lead: the package's own files (its root, else the shell's active package
  // root) and decoded data URIs.
  ImageSourceState images;

  zog::draw::HitIdRegistry hit_ids;
  std::vector<std::string> overlay_stack;  // ids of the open dialogs, in opening order
  // One more for every dialog a click opened or closed, so that the scene is built again with the stack.
  std::uint64_t overlay_generation = 0;
  // The intents of the media widgets' built-in controls, by hit-region key ("video_play:intro").
  std::unordered_map<std::string, std::string> control_actions;

  std::unordered_map<std::string, CheckboxState> checkbox_states;
  std::unordered_map<std::string, RadioState> radio_states;
  std::unordered_map<std::string, std::string> radio_group_of;
  std::unordered_map<std::string, std::vector<std::string>> radio_groups;
  std::unordered_map<std::string, ToggleState> toggle_states;
  std::unordered_map<std::string, SelectState> select_states;
  std::unordered_map<std::string, FileInputState> file_input_states;
  std::unordered_map<std::string, InputBoxState> input_box_states;
  std::unordered_map<std::string, TextAreaState> text_area_states;
  std::unordered_map<std::string, NodeGraphState> node_graph_states;
  std::unordered_map<std::string, DatePicker> date_input_states;

  // The media widgets' players and captures by key (an empty record: creating it failed), and the host they
  // play and capture through. Painting sets `media_needs_frames` while something plays or captures; the runner
  // takes it after each frame.
  ViewMediaHost media_host;
  std::unordered_map<std::string, std::shared_ptr<VideoPlayerRecord>> video_players;
  std::unordered_map<std::string, std::shared_ptr<AudioPlayerRecord>> audio_players;
  std::unordered_map<std::string, std::shared_ptr<CameraRecord>> camera_players;
  std::unordered_map<std::string, std::shared_ptr<MicrophoneRecord>> microphone_captures;
  bool media_needs_frames = false;

  // The 3D canvases painted this frame, in paint order; the frame's 3D pass takes them.
  std::vector<Canvas3dRequest> canvas3d_requests;

  std::optional<std::pair<std::string, FocusKind>> focused_widget;
  // Whether the window shows the hand over the view (the pointer is over a node whose click navigates).
  bool hand_cursor = false;
  bool redraw_requested = false;
  std::uint64_t revision = 0;
  // One more whenever the view document's nodes were changed in place (client state applied, repeats expanded):
  // what is kept per structure of the view (its parent links, its node index) is made again from it.
  std::uint64_t view_revision = 0;
  std::shared_ptr<const ViewNodeIndex> node_index;
  std::uint64_t node_index_revision = 0;
};

}  // namespace morva::scene
