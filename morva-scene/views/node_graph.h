// The node-graph element of precompiled views: boxes with titled headers and input and output ports, joined by
// edges, over an optional grid, with panning, zooming, selection, node drags, rubber-band selection and the
// drawing of new connections. The graph is read once from the element's "nodes_json" and "edges_json"
// attributes; afterwards only interaction changes it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zog-draw/display_list/draw_cmd.h"

namespace zog::draw {
class Painter;
class TextProvider;
}  // namespace zog::draw

namespace morva::ir {
struct IrViewNode;
}

namespace morva::scene {

// The records of the two JSON attributes, as objects or as arrays of their fields in order.
struct NodeGraphPort {
  std::string id;
  std::string name;
  std::optional<std::string> port_type;
  std::optional<std::string> color;
};

struct NodeGraphNode {
  std::string id;
  std::string title;
  double x = 0.0;
  double y = 0.0;
  std::optional<double> width;
  std::optional<double> height;
  std::vector<NodeGraphPort> inputs;
  std::vector<NodeGraphPort> outputs;
  std::optional<std::string> header_color;
  std::optional<std::string> background_color;
  std::optional<std::string> description;
  std::optional<std::string> tag;
};

struct NodeGraphEdge {
  std::string id;
  std::string from_node;
  std::string from_port;
  std::string to_node;
  std::string to_port;
  std::optional<std::string> color;
};

// The whole list, or an empty one when any record is unusable (not JSON, not an array, a field missing,
// repeated or of the wrong type).
[[nodiscard]] std::vector<NodeGraphNode> parse_graph_nodes(std::string_view json);
[[nodiscard]] std::vector<NodeGraphEdge> parse_graph_edges(std::string_view json);

// "#rrggbb" or "#rrggbbaa" (any number of leading "#") as 8-bit sRGB, red in the low byte; none otherwise.
[[nodiscard]] std::optional<std::uint32_t> parse_hex_color(std::string_view text);

struct GraphPort {
  std::string name;
  std::optional<std::string> color;
  std::uint32_t id = 0;  // unique within its node: inputs first, then outputs
  bool is_output = false;
};

struct GraphNode {
  std::string title;
  std::vector<GraphPort> ports;
  std::optional<std::string> background_color;
  std::optional<std::string> header_color;
  float x = 0.0f;
  float y = 0.0f;
  float width = 180.0f;
  float height = 100.0f;
  std::uint32_t id = 0;
};

struct GraphEdge {
  std::uint32_t from_node = 0;
  std::uint32_t from_port = 0;
  std::uint32_t to_node = 0;
  std::uint32_t to_port = 0;
  std::uint32_t id = 0;
};

struct PortRef {
  std::uint32_t node_id = 0;
  std::uint32_t port_id = 0;
  friend bool operator==(const PortRef&, const PortRef&) = default;
};

namespace graph_drag {
struct None {};
struct Nodes {
  std::vector<std::uint32_t> node_ids;
  zog::draw::Vec2 start_pos;
  zog::draw::Vec2 current_pos;
  std::vector<zog::draw::Vec2> original_positions;
};
struct Edge {
  PortRef from_port;
  zog::draw::Vec2 current_pos;
  std::optional<PortRef> hover_port;
};
struct Pan {
  zog::draw::Vec2 start_pos;  // element point
  zog::draw::Vec2 original_offset;
};
struct BoxSelect {
  zog::draw::Vec2 start_pos;
  zog::draw::Vec2 current_pos;
};
}  // namespace graph_drag
using NodeGraphDrag =
    std::variant<graph_drag::None, graph_drag::Nodes, graph_drag::Edge, graph_drag::Pan, graph_drag::BoxSelect>;

enum class EdgeStyle : std::uint8_t { Curved = 0, Straight = 1, Step = 2 };

struct NodeGraphState {
  std::vector<std::uint32_t> selected_nodes;
  std::vector<std::uint32_t> selected_edges;
  NodeGraphDrag drag;
  float pan_x = 0.0f;
  float pan_y = 0.0f;
  float zoom = 1.0f;
  float min_zoom = 0.1f;
  float max_zoom = 4.0f;
  float snap_spacing = 20.0f;
  bool snap_to_grid = false;
  // Ordered by id, so "map order" is the order ids were handed out.
  std::map<std::uint32_t, GraphNode> nodes;
  std::map<std::uint32_t, GraphEdge> edges;
  std::uint32_t next_edge_id = 0;
  zog::draw::PaintRect box;
  float grid_spacing = 20.0f;
  bool show_grid = true;
  bool read_only = false;
  bool light_theme = false;
  EdgeStyle edge_style = EdgeStyle::Curved;
};

// The state a view node's attributes describe.
[[nodiscard]] NodeGraphState build_node_graph(const ir::IrViewNode& node);

// Node geometry in graph units.
[[nodiscard]] std::optional<zog::draw::Vec2> port_position(const GraphNode& node, std::uint32_t port_id);
[[nodiscard]] bool is_point_in_node(zog::draw::Vec2 point, const GraphNode& node);
[[nodiscard]] std::optional<PortRef> hit_port(const NodeGraphState& graph, zog::draw::Vec2 point, float radius);
[[nodiscard]] bool can_connect(const NodeGraphState& graph, PortRef from, PortRef to);
void add_edge(NodeGraphState& graph, PortRef from, PortRef to);
[[nodiscard]] zog::draw::PaintRect visible_graph_rect(const NodeGraphState& graph);

// Paints the graph into its box at base layer `layer`; the caller adds the element's hit region.
void paint_node_graph(zog::draw::Painter& painter, const NodeGraphState& graph, const zog::draw::TextProvider* text,
                      std::int32_t layer);

enum class MouseButton : std::uint8_t { Left, Right, Middle, Back, Forward, Other };

struct ClickEvent {
  MouseButton button = MouseButton::Left;
  float x = 0.0f;  // window CSS pixels
  float y = 0.0f;
  std::uint32_t click_count = 1;
  bool released = false;
};

struct NodeGraphClickResult {
  bool needs_redraw = false;
  bool graph_changed = false;
};

// A press or release over the graph: selection, drags, connections, rubber band and panning.
[[nodiscard]] NodeGraphClickResult node_graph_mouse(NodeGraphState& graph, const ClickEvent& event);

// A pointer move at window point (x, y) while the graph has the focus: moves the dragged nodes, follows a
// pending connection (hovering only ports it may join), pans, or grows the rubber band. True when it asks for a
// frame. A read-only graph only pans.
bool node_graph_pointer_move(NodeGraphState& graph, float x, float y);

// The wheel over the graph: with the zoom modifier, zoom about the pointer (held to the zoom limits); without,
// pan by minus the deltas. False when the pointer is outside the box.
bool node_graph_wheel(NodeGraphState& graph, float x, float y, float delta_x, float delta_y, bool zoom);

}  // namespace morva::scene
