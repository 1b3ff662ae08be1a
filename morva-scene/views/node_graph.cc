/*
 * Holds the data, painting and pointer handling of a node graph canvas. build_node_graph turns the
 * element's JSON attributes into a NodeGraphState with small numeric ids; paint_node_graph draws
 * that state; node_graph_mouse, node_graph_pointer_move and node_graph_wheel change it. A gesture
 * lives in graph.drag: a press sets it, pointer moves update it, and the release commits and
 * clears it. Pointer input arrives in the coordinates of graph.box and is turned into graph units
 * by taking off the box origin and the pan and dividing by the zoom, so graph.box has to be set
 * before input or painting.
 */
#include "morva-scene/views/node_graph.h"

#include <algorithm>
#include <cmath>

#include <spdlog/spdlog.h>

#include "morva-base/json/codec.h"
#include "morva-base/log.h"
#include "morva-base/text.h"
#include "morva-ir/json_text.h"
#include "morva-ir/view_node.h"
#include "morva-scene/paint/text_run_helpers.h"
#include "morva-scene/views/widget_support.h"
#include "zog-draw/painter/painter.h"

namespace morva::scene {

using base::field;
using base::Presence;
using zog::draw::PaintColor;
using zog::draw::PaintRect;
using zog::draw::Vec2;

// Ties the JSON field names to the members for deserialize. It stands in the type's own namespace,
// outside the unnamed one, where argument-dependent lookup through std::type_identity can find it.
constexpr auto describe(std::type_identity<NodeGraphPort>) {
  using P = NodeGraphPort;
  return base::record<P>("NodeGraphPort", field("id", &P::id), field("name", &P::name, Presence::Default),
                         field("port_type", &P::port_type, Presence::Default),
                         field("color", &P::color, Presence::Default));
}

// Width and height may be left out here; build_node_graph then fills in 180 by 100.
constexpr auto describe(std::type_identity<NodeGraphNode>) {
  using N = NodeGraphNode;
  return base::record<N>(
      "NodeGraphNode", field("id", &N::id), field("title", &N::title), field("x", &N::x, Presence::Default),
      field("y", &N::y, Presence::Default), field("width", &N::width, Presence::Default),
      field("height", &N::height, Presence::Default), field("inputs", &N::inputs, Presence::Default),
      field("outputs", &N::outputs, Presence::Default), field("header_color", &N::header_color, Presence::Default),
      field("background_color", &N::background_color, Presence::Default),
      field("description", &N::description, Presence::Default), field("tag", &N::tag, Presence::Default));
}

// Edges name nodes and ports by their JSON ids. Those strings are turned into numbers in
// build_node_graph, and the rest of the code works with the numbers.
constexpr auto describe(std::type_identity<NodeGraphEdge>) {
  using E = NodeGraphEdge;
  return base::record<E>("NodeGraphEdge", field("id", &E::id, Presence::Default), field("from_node", &E::from_node),
                         field("from_port", &E::from_port), field("to_node", &E::to_node),
                         field("to_port", &E::to_port), field("color", &E::color, Presence::Default));
}

namespace {

// Used both for painting the header and in port_position, which centres the ports in the space
// below it, so the two stay in step.
constexpr float kHeaderHeight = 24.0f;
constexpr float kPortSpacing = 20.0f;

// A text that cannot be read as a list of T gives an empty list instead of an error. One bad entry
// is not skipped on its own: the whole list is either read or empty.
template <typename T>
std::vector<T> parse_list(std::string_view json) {
  auto list = ir::read_json_text(json, [](const base::json::Json& value) {
    return base::json::deserialize<std::vector<T>>(value);
  });
  return list ? std::move(*list) : std::vector<T>{};
}

// Colours are 0xrrggbb without alpha; rgb adds the alpha and converts them for the painter.
struct Palette {
  std::uint32_t canvas, grid, body, header, outline, selection, text, port, edge;
};
constexpr Palette kDark{0x1e1e1e, 0x323232, 0x2d2d2d, 0x4a90d9, 0x3c3c3c, 0x64b4ff, 0xffffff, 0xb4b4b4, 0x969696};
constexpr Palette kLight{0xf0f0f0, 0xdcdcdc, 0xffffff, 0x4285f4, 0xc8c8c8, 0x4285f4, 0x000000, 0x646464, 0x646464};

// #rrggbb as written to the painter's colour.
PaintColor rgb(std::uint32_t hex, std::uint32_t alpha = 255) {
  const std::uint32_t r = (hex >> 16) & 0xff;
  const std::uint32_t g = (hex >> 8) & 0xff;
  const std::uint32_t b = hex & 0xff;
  // The painter's helper wants red in the lowest byte, so the order is turned round: 0x4a90d9 with
  // alpha 255 is packed as 0xffd9904a.
  return zog::draw::srgba8_to_linear_premul(r | (g << 8) | (b << 16) | (alpha << 24));
}

// A colour text that is missing or malformed gives the fallback, so a typing error in the JSON
// shows the theme's colour.
PaintColor color_or(const std::optional<std::string>& text, PaintColor fallback) {
  if (!text) return fallback;
  const auto parsed = parse_hex_color(*text);
  return parsed ? zog::draw::srgba8_to_linear_premul(*parsed) : fallback;
}

bool contains(const std::vector<std::uint32_t>& ids, std::uint32_t id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The pointer refers into node.ports and is good until that vector changes. Null means that the
// node has no such port.
const GraphPort* find_port(const GraphNode& node, std::uint32_t port_id) {
  for (const GraphPort& port : node.ports) {
    if (port.id == port_id) return &port;
  }
  return nullptr;
}

// Gives nothing when either the node or the port is unknown. Painting and hit testing skip such an
// edge, so a dangling reference does no harm.
std::optional<Vec2> port_ref_position(const NodeGraphState& graph, PortRef ref) {
  const auto node = graph.nodes.find(ref.node_id);
  if (node == graph.nodes.end()) return std::nullopt;
  return port_position(node->second, ref.port_id);
}

zog::draw::PaintPath edge_path(Vec2 p1, Vec2 p2, EdgeStyle style) {
  zog::draw::PaintPath path;
  path.move_to(p1.x, p1.y);
  switch (style) {
    case EdgeStyle::Straight:
      path.line_to(p2.x, p2.y);
      break;
    case EdgeStyle::Step: {
      // Goes across to the halfway x, then up or down, then across again. From (0, 0) to (100, 40)
      // the corners are (50, 0) and (50, 40).
      const float mx = (p1.x + p2.x) / 2.0f;
      path.line_to(mx, p1.y);
      path.line_to(mx, p2.y);
      path.line_to(p2.x, p2.y);
      break;
    }
    case EdgeStyle::Curved: {
      // The control points lie level with their ends, so the curve leaves and arrives
      // horizontally. From (0, 0) to (100, 40) they are (50, 0) and (50, 40). With both ends at
      // the same x, k is 0 and the curve becomes a straight vertical line.
      const float k = std::fabs(p2.x - p1.x) / 2.0f;
      path.cubic_to({p1.x + k, p1.y}, {p2.x - k, p2.y}, p2);
      break;
    }
  }
  return path;
}

// Weighs the four points by the Bernstein terms, which add up to 1. At t = 0.5 the weights are
// 0.125, 0.375, 0.375 and 0.125, while t = 0 and t = 1 give the two ends exactly.
Vec2 cubic_point(Vec2 p0, Vec2 p1, Vec2 p2, Vec2 p3, float t) {
  const float u = 1.0f - t;
  const float a = u * u * u;
  const float b = 3 * u * u * t;
  const float c = 3 * u * t * t;
  const float d = t * t * t;
  return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

// The edge whose sampled curve passes within 8 units of the point: 21 samples of a curve whose control offset
// is held between 50 and 150, whatever the painted style.
std::optional<std::uint32_t> hit_edge(const NodeGraphState& graph, Vec2 g) {
  for (const auto& [id, edge] : graph.edges) {
    const auto p1 = port_ref_position(graph, {edge.from_node, edge.from_port});
    const auto p2 = port_ref_position(graph, {edge.to_node, edge.to_port});
    if (!p1 || !p2) continue;
    // Ends 40 apart would give 20 and are raised to 50; ends 500 apart would give 250 and are held
    // at 150.
    const float k = std::min(150.0f, std::max(50.0f, std::fabs(p2->x - p1->x) / 2.0f));
    for (int i = 0; i <= 20; ++i) {
      const Vec2 p = cubic_point(*p1, {p1->x + k, p1->y}, {p2->x - k, p2->y}, *p2, static_cast<float>(i) / 20.0f);
      const float dx = p.x - g.x;
      const float dy = p.y - g.y;
      // Compares squares to save a root: 64 is the square of the 8 units. The first edge found is
      // returned, not the nearest one.
      if (dx * dx + dy * dy <= 64.0f) return id;
    }
  }
  return std::nullopt;
}

// std::round takes halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3. Snapping therefore
// behaves the same on both sides of the origin.
float round_half_away(float v) { return std::round(v); }

// Titles and port labels are held to a width (graph units): a longer text ends in "…" where it reaches it.
// Without a text measurer there is nothing to measure by and the text stays whole.
constexpr float kTitleSize = 12.0f;
constexpr float kTitleWidthLimit = 600.0f;
constexpr float kPortLabelSize = 10.0f;
constexpr float kPortLabelWidthLimit = 400.0f;

std::string limited(const std::string& label, float size, float limit, const zog::draw::TextProvider* text) {
  if (text == nullptr) return label;
  TextRunStyle run;
  run.size = size;
  return fit_with_ellipsis(label, limit, run, *text);
}

const char* button_name(MouseButton button) {
  switch (button) {
    case MouseButton::Left: return "Left";
    case MouseButton::Right: return "Right";
    case MouseButton::Middle: return "Middle";
    case MouseButton::Back: return "Back";
    case MouseButton::Forward: return "Forward";
    case MouseButton::Other: break;
  }
  return "Other";
}

}  // namespace

std::vector<NodeGraphNode> parse_graph_nodes(std::string_view json) { return parse_list<NodeGraphNode>(json); }
std::vector<NodeGraphEdge> parse_graph_edges(std::string_view json) { return parse_list<NodeGraphEdge>(json); }

// Reads rrggbb or rrggbbaa after any leading # signs and packs it with red in the lowest byte, as
// srgba8_to_linear_premul takes it. "#4a90d9" gives 0xffd9904a. Any other length, such as the
// three-digit short form, or a character that is no hex digit gives nothing.
std::optional<std::uint32_t> parse_hex_color(std::string_view text) {
  while (text.starts_with('#')) text.remove_prefix(1);
  if (text.size() != 6 && text.size() != 8) return std::nullopt;
  // Alpha starts at 255, so six digits mean opaque; the fourth pair of an eight-digit text
  // overwrites it.
  std::uint32_t channels[4] = {0, 0, 0, 255};
  for (std::size_t i = 0; i * 2 < text.size(); ++i) {
    const auto high = base::hex_digit_value(text[i * 2]);
    const auto low = base::hex_digit_value(text[i * 2 + 1]);
    if (!high || !low) return std::nullopt;
    channels[i] = *high * 16u + *low;
  }
  return channels[0] | (channels[1] << 8) | (channels[2] << 16) | (channels[3] << 24);
}

// Builds the state in two passes, nodes first and edges after, because an edge is stored by the
// numbers the first pass gives out. A missing or unreadable nodes_json gives an empty graph, and
// with it no edges.
NodeGraphState build_node_graph(const ir::IrViewNode& node) {
  NodeGraphState graph;
  graph.show_grid = attr_flag_or_true(node, "show_grid");
  graph.grid_spacing = attr_number(node, "grid_spacing").value_or(20.0f);
  // Snapping uses the grid's spacing, and it does so even when the grid itself is hidden.
  graph.snap_spacing = graph.grid_spacing;
  graph.snap_to_grid = attr_flag(node, "snap_to_grid");
  graph.read_only = attr_flag(node, "read_only");
  const auto edge_style = attr_text(node, "edge_style");
  // A missing or unknown edge style means curved.
  graph.edge_style = edge_style == "straight" ? EdgeStyle::Straight
                     : edge_style == "step"   ? EdgeStyle::Step
                                              : EdgeStyle::Curved;
  graph.light_theme = attr_text(node, "theme") == "light";
  const auto nodes_json = attr_text(node, "nodes_json");
  const auto edges_json = attr_text(node, "edges_json");
  const std::vector<NodeGraphNode> nodes = nodes_json ? parse_graph_nodes(*nodes_json) : std::vector<NodeGraphNode>{};
  const std::vector<NodeGraphEdge> edges = edges_json ? parse_graph_edges(*edges_json) : std::vector<NodeGraphEdge>{};

  for (std::uint32_t i = 0; i < nodes.size(); ++i) {
    const NodeGraphNode& source = nodes[i];
    GraphNode built;
    // A node's number is its place in the JSON list. node_index below relies on this when it
    // returns a position in that list as the node's id.
    built.id = i;
    built.title = source.title;
    built.x = static_cast<float>(source.x);
    built.y = static_cast<float>(source.y);
    built.width = static_cast<float>(source.width.value_or(180.0));
    built.height = static_cast<float>(source.height.value_or(100.0));
    built.header_color = source.header_color;
    built.background_color = source.background_color;
    // Ports are numbered through the whole node, inputs first. Two inputs and one output get 0, 1
    // and 2, so a port id is unique within its node and not just within its side.
    std::uint32_t port_id = 0;
    for (const auto& port : source.inputs) built.ports.push_back({port.name, port.color, port_id++, false});
    for (const auto& port : source.outputs) built.ports.push_back({port.name, port.color, port_id++, true});
    graph.nodes.emplace(i, std::move(built));
  }
  // Looks for the first node with this JSON id, so of two nodes with equal ids the edges go to the
  // earlier one.
  const auto node_index = [&](const std::string& id) -> std::optional<std::uint32_t> {
    for (std::uint32_t i = 0; i < nodes.size(); ++i) {
      if (nodes[i].id == id) return i;
    }
    return std::nullopt;
  };
  // A port named by its JSON id, else the first port of that side.
  const auto side_port = [](const NodeGraphNode& source, const std::string& port, bool output) -> std::uint32_t {
    const auto& list = output ? source.outputs : source.inputs;
    // Output ids start after the inputs, matching the numbering above. With two inputs, the output
    // at place 0 has id 2. Changing one of the two places without the other would attach edges to
    // the wrong ports.
    const auto base = static_cast<std::uint32_t>(output ? source.inputs.size() : 0);
    for (std::uint32_t i = 0; i < list.size(); ++i) {
      if (list[i].id == port) return base + i;
    }
    return base;
  };
  for (const NodeGraphEdge& edge : edges) {
    const auto from = node_index(edge.from_node);
    const auto to = node_index(edge.to_node);
    // An edge that names an unknown node at either end is dropped without a message.
    if (!from || !to) continue;
    add_edge(graph, {*from, side_port(nodes[*from], edge.from_port, true)},
             {*to, side_port(nodes[*to], edge.to_port, false)});
  }
  return graph;
}

// Inputs sit on the left border and outputs on the right. Each side is laid out as its own column,
// centred below the header, so the position depends on how many ports share the side.
std::optional<Vec2> port_position(const GraphNode& node, std::uint32_t port_id) {
  const GraphPort* port = find_port(node, port_id);
  if (!port) return std::nullopt;
  std::size_t count = 0;
  std::size_t index = 0;
  for (const GraphPort& other : node.ports) {
    // Counts just the ports on the same side. index thus becomes the port's place in its column,
    // not its id, which for outputs also counts the inputs.
    if (other.is_output != port->is_output) continue;
    if (other.id == port_id) index = count;
    ++count;
  }
  const float column = static_cast<float>(count) * kPortSpacing;
  // For a node at y = 0 with height 100 and two inputs, the column is 40 and the first port lies
  // at 24 + (100 - 24 - 40) / 2 + 6 = 48, the second at 68.
  const float top = node.y + kHeaderHeight + (node.height - kHeaderHeight - column) / 2 + 6.0f +
                    static_cast<float>(index) * kPortSpacing;
  return Vec2{port->is_output ? node.x + node.width : node.x, top};
}

// All four borders count as inside, so a point on the shared border of two touching nodes is in
// both.
bool is_point_in_node(Vec2 p, const GraphNode& node) {
  return node.x <= p.x && p.x <= node.x + node.width && node.y <= p.y && p.y <= node.y + node.height;
}

// Tests against the same centres that painting uses. The radius is in graph units, so its size on
// the screen follows the zoom; the callers here pass 10, a little more than the painted radius of
// 6. When several ports are in reach, the first one met is returned.
std::optional<PortRef> hit_port(const NodeGraphState& graph, Vec2 point, float radius) {
  for (const auto& [id, node] : graph.nodes) {
    for (const GraphPort& port : node.ports) {
      const auto centre = port_position(node, port.id);
      if (!centre) continue;
      const float dx = centre->x - point.x;
      const float dy = centre->y - point.y;
      if (dx * dx + dy * dy <= radius * radius) return PortRef{id, port.id};
    }
  }
  return std::nullopt;
}

// Requires two different nodes, two existing ports, and an input facing an output. The order does
// not matter, so an edge may be dragged from an input to an output as well as the other way.
bool can_connect(const NodeGraphState& graph, PortRef from, PortRef to) {
  if (from.node_id == to.node_id) return false;
  const auto a = graph.nodes.find(from.node_id);
  const auto b = graph.nodes.find(to.node_id);
  if (a == graph.nodes.end() || b == graph.nodes.end()) return false;
  const GraphPort* pa = find_port(a->second, from.port_id);
  const GraphPort* pb = find_port(b->second, to.port_id);
  return pa && pb && pa->is_output != pb->is_output;
}

// Stores the edge without any check; the mouse code asks can_connect first. Ids come from a
// counter that just goes up, so a new edge cannot take over an id still listed in selected_edges.
void add_edge(NodeGraphState& graph, PortRef from, PortRef to) {
  const std::uint32_t id = graph.next_edge_id++;
  graph.edges.emplace(id, GraphEdge{from.node_id, from.port_id, to.node_id, to.port_id, id});
}

// The part of the graph seen through the box, found by undoing pan and zoom. With a pan of 100, a
// zoom of 2 and a box 800 wide it starts at x = -50 and is 400 wide. The zoom must not be 0.
PaintRect visible_graph_rect(const NodeGraphState& graph) {
  return {-graph.pan_x / graph.zoom, -graph.pan_y / graph.zoom, graph.box.width / graph.zoom,
          graph.box.height / graph.zoom};
}

void paint_node_graph(zog::draw::Painter& painter, const NodeGraphState& graph, const zog::draw::TextProvider* text,
                      std::int32_t layer) {
  const Palette& palette = graph.light_theme ? kLight : kDark;
  const auto solid = [](PaintColor c) { return zog::draw::Brush{zog::draw::SolidBrush{c}}; };
  const PaintRect& box = graph.box;
  // The clip is set while coordinates are still those of the box's surroundings, and the canvas is
  // filled before the transform, so pan and zoom leave both alone.
  painter.push_clip_rect(box);
  painter.fill_rect_clipped(box, solid(rgb(palette.canvas)), layer);
  // From here on coordinates are graph units: x goes to zoom * x + box.x + pan_x. The mouse code
  // uses the inverse of this mapping, so the two must change together.
  painter.push_transform({graph.zoom, 0, 0, graph.zoom, box.x + graph.pan_x, box.y + graph.pan_y});
  const PaintRect visible = visible_graph_rect(graph);

  const float s = graph.grid_spacing;
  // A spacing of 0 would divide by zero and a negative one would make the loops run backwards, so
  // neither draws a grid.
  if (graph.show_grid && s > 0) {
    // Starts at the grid line on or just left of the visible edge: at -50 with a spacing of 20,
    // floor(-2.5) is -3 and the first line is at -60. Lines keep to multiples of the spacing, so
    // they move with the graph and match the positions that snapping gives.
    for (float gx = s * std::floor(visible.x / s); gx <= visible.x + visible.width; gx += s) {
      painter.fill_rect_clipped({gx, visible.y, 1, visible.height}, solid(rgb(palette.grid)), layer + 1);
    }
    for (float gy = s * std::floor(visible.y / s); gy <= visible.y + visible.height; gy += s) {
      painter.fill_rect_clipped({visible.x, gy, visible.width, 1}, solid(rgb(palette.grid)), layer + 1);
    }
  }

  for (const auto& [id, edge] : graph.edges) {
    const auto p1 = port_ref_position(graph, {edge.from_node, edge.from_port});
    const auto p2 = port_ref_position(graph, {edge.to_node, edge.to_port});
    if (!p1 || !p2) continue;
    const float left = std::min(p1->x, p2->x);
    const float right = std::max(p1->x, p2->x);
    const float top = std::min(p1->y, p2->y);
    const float bottom = std::max(p1->y, p2->y);
    // Skips an edge when the box around its two ends lies wholly to one side of the view. An edge
    // whose ends are both out of view on opposite sides is still drawn, since it may cross the
    // view.
    if (right < visible.x || left > visible.x + visible.width || bottom < visible.y ||
        top > visible.y + visible.height) {
      continue;
    }
    const PaintColor color = rgb(contains(graph.selected_edges, id) ? palette.selection : palette.edge);
    painter.stroke_path_clipped(edge_path(*p1, *p2, graph.edge_style), 2.0f, color, layer + 2);
  }

  for (const auto& [id, node] : graph.nodes) {
    if (!(node.x < visible.x + visible.width && node.x + node.width > visible.x &&
          node.y < visible.y + visible.height && node.y + node.height > visible.y)) {
      continue;
    }
    // Layers go by kind and not by node: bodies, headers, titles and outlines, port dots, their
    // rings, then labels. Edges at layer + 2 therefore run beneath the nodes.
    const zog::draw::RoundedRect body{{node.x, node.y, node.width, node.height}, {6, 6, 6, 6}};
    painter.fill_rounded_rect_clipped(body, solid(color_or(node.background_color, rgb(palette.body))), layer + 3);
    // Just the upper two corners are rounded, to match the body, so the header meets the body in a
    // straight line.
    painter.fill_rounded_rect_clipped({{node.x, node.y, node.width, kHeaderHeight}, {6, 6, 0, 0}},
                                      solid(color_or(node.header_color, rgb(palette.header))), layer + 4);
    if (!node.title.empty()) {
      painter.draw_text_run_plain({node.x + 8, node.y + 16.2f}, limited(node.title, kTitleSize, kTitleWidthLimit, text),
                                  kTitleSize, 400, rgb(palette.text), layer + 5);
    }
    const bool selected = contains(graph.selected_nodes, id);
    painter.stroke_rounded_rect_clipped(body, selected ? 2.0f : 1.0f,
                                        solid(rgb(selected ? palette.selection : palette.outline)), layer + 5);
    for (const GraphPort& port : node.ports) {
      const auto centre = port_position(node, port.id);
      if (!centre) continue;
      // A square of 12 with corners of 6 is a circle around the port's centre.
      const zog::draw::RoundedRect dot{{centre->x - 6, centre->y - 6, 12, 12}, {6, 6, 6, 6}};
      painter.fill_rounded_rect_clipped(dot, solid(color_or(port.color, rgb(palette.port))), layer + 6);
      painter.stroke_rounded_rect_clipped(dot, 1.0f, solid(rgb(palette.outline)), layer + 7);
      if (port.name.empty()) continue;
      // Output labels end 10 units left of their port: measured, so wide and multi-byte names line up.
      const std::string name = limited(port.name, kPortLabelSize, kPortLabelWidthLimit, text);
      const float x = port.is_output ? centre->x - 10 - zog::draw::measure_text_width(text, name, kPortLabelSize)
                                     : centre->x + 10;
      painter.draw_text_run_plain({x, centre->y + 3.5f}, name, kPortLabelSize, 400, rgb(palette.text), layer + 8);
    }
  }

  if (const auto* band = std::get_if<graph_drag::BoxSelect>(&graph.drag)) {
    // The band may be dragged in any direction, so its corner is the smaller of each pair of
    // coordinates and its size the absolute difference.
    const PaintRect r{std::min(band->start_pos.x, band->current_pos.x),
                      std::min(band->start_pos.y, band->current_pos.y),
                      std::fabs(band->current_pos.x - band->start_pos.x),
                      std::fabs(band->current_pos.y - band->start_pos.y)};
    painter.fill_rect_clipped(r, solid(zog::draw::srgba8_to_linear_premul(100u | 150u << 8 | 255u << 16 | 30u << 24)),
                              layer + 6);
    painter.stroke_rounded_rect_clipped(
        {r, {}}, 1.0f, solid(zog::draw::srgba8_to_linear_premul(100u | 150u << 8 | 255u << 16 | 200u << 24)),
        layer + 7);
  } else if (const auto* pending = std::get_if<graph_drag::Edge>(&graph.drag)) {
    if (const auto from = port_ref_position(graph, pending->from_port)) {
      // The loose end jumps to the hovered port, if there is one, and otherwise follows the
      // pointer. hover_port is set just for ports that can be connected, so the jump shows that a
      // release would make an edge.
      std::optional<Vec2> to;
      if (pending->hover_port) to = port_ref_position(graph, *pending->hover_port);
      painter.stroke_path_clipped(edge_path(*from, to.value_or(pending->current_pos), graph.edge_style), 2.0f,
                                  zog::draw::srgba8_to_linear_premul(255u | 200u << 8 | 100u << 16 | 200u << 24),
                                  layer + 6);
    }
  }
  // Undone in the reverse order of the pushes, so the painter's stacks are left as they were
  // found.
  painter.pop_transform();
  painter.pop_clip();
}

// Handles presses and releases. The result tells the caller whether to repaint and whether the
// graph's content changed; selecting and panning ask for a repaint without counting as a change.
NodeGraphClickResult node_graph_mouse(NodeGraphState& graph, const ClickEvent& event) {
  NodeGraphClickResult result;
  spdlog::logger& log = base::logger("morva_scene");
  log.debug("[NodeGraph] handle_mouse_click: read_only={} event=({}, {}) state={} button={} rect=({}, {}, {}, {})",
            graph.read_only, event.x, event.y, event.click_count, button_name(event.button), graph.box.x,
            graph.box.y, graph.box.width, graph.box.height);
  // Read-only stops the left button, which selects, moves and connects. The middle button passes,
  // so such a canvas can still be panned.
  if (graph.read_only && event.button == MouseButton::Left) {
    log.debug("[NodeGraph] left-click ignored because canvas is read-only");
    return result;
  }
  // e is the point relative to the box and serves for the bounds test and panning; g below is the
  // same point in graph units and serves for everything that touches nodes, ports or edges.
  const Vec2 e{event.x - graph.box.x, event.y - graph.box.y};
  log.debug("[NodeGraph] local click coords=({}, {}), view_offset=({}, {}), scale={}", e.x, e.y, graph.pan_x,
            graph.pan_y, graph.zoom);
  // A drag ends on the release wherever the pointer is: the release reads only the drag, not the point, and a
  // drag left running would follow the pointer with no button held.
  const bool ends_drag = event.released && !std::holds_alternative<graph_drag::None>(graph.drag) &&
                         (event.button == MouseButton::Left || event.button == MouseButton::Right ||
                          event.button == MouseButton::Middle);
  if (!ends_drag && (e.x < 0 || e.y < 0 || e.x > graph.box.width || e.y > graph.box.height)) {
    log.debug("[NodeGraph] click outside element bounds, ignoring");
    return result;
  }
  if (event.button == MouseButton::Back || event.button == MouseButton::Forward ||
      event.button == MouseButton::Other) {
    return result;
  }
  const Vec2 g{(e.x - graph.pan_x) / graph.zoom, (e.y - graph.pan_y) / graph.zoom};

  if (!event.released) {
    if (event.button == MouseButton::Middle) {
      // Keeps the start in box coordinates and not in graph units, because graph coordinates under
      // the pointer shift as the pan itself changes.
      graph.drag = graph_drag::Pan{e, {graph.pan_x, graph.pan_y}};
      result.needs_redraw = true;
    } else if (event.button == MouseButton::Left) {
      result.needs_redraw = true;
      // Ports are tried before nodes because they sit on the node's border: half of each dot lies
      // over the body, and a node test first would turn that press into a move.
      if (const auto port = hit_port(graph, g, 10.0f)) {
        graph.drag = graph_drag::Edge{*port, g, std::nullopt};
        return result;
      }
      std::optional<std::uint32_t> pressed;
      for (const auto& [id, node] : graph.nodes) {
        if (is_point_in_node(g, node)) pressed = id;  // the greatest id wins
      }
      if (pressed) {
        // Pressing a node that is already selected keeps the selection, so a group can be dragged
        // by any of its members. Pressing another node makes it the whole selection.
        if (!contains(graph.selected_nodes, *pressed)) {
          graph.selected_nodes = {*pressed};
          graph.selected_edges.clear();
        }
        graph_drag::Nodes drag{graph.selected_nodes, g, g, {}};
        for (const std::uint32_t id : drag.node_ids) {
          if (const auto node = graph.nodes.find(id); node != graph.nodes.end()) {
            // original_positions[i] belongs to node_ids[i], and the move code reads the two lists
            // side by side. The pairing holds while every selected id is present in graph.nodes.
            drag.original_positions.push_back({node->second.x, node->second.y});
          }
        }
        graph.drag = std::move(drag);
      } else if (const auto edge = hit_edge(graph, g)) {
        graph.selected_nodes.clear();
        graph.selected_edges = {*edge};
      } else {
        // A press on empty canvas clears the selection at once, even if no band is drawn
        // afterwards. The band starts with no size and grows as the pointer moves.
        graph.selected_nodes.clear();
        graph.selected_edges.clear();
        graph.drag = graph_drag::BoxSelect{g, g};
      }
    }
    return result;
  }

  const bool left = event.button == MouseButton::Left;
  // The pointers taken from graph.drag in these branches refer into the variant itself, so the
  // drag must not be replaced until the branch is done with them.
  if (const auto* pending = std::get_if<graph_drag::Edge>(&graph.drag)) {
    if (left) {
      result.needs_redraw = true;
      // A release away from a suitable port adds nothing, and the pending line goes away with the
      // drag. The connection is tested again here, although the move code tested it when it set
      // hover_port.
      if (pending->hover_port && can_connect(graph, pending->from_port, *pending->hover_port)) {
        add_edge(graph, pending->from_port, *pending->hover_port);
        result.graph_changed = true;
      }
    }
  } else if (std::holds_alternative<graph_drag::Pan>(graph.drag)) {
    result.needs_redraw = !left;
  } else if (const auto* band = std::get_if<graph_drag::BoxSelect>(&graph.drag)) {
    if (left) {
      const float l = std::min(band->start_pos.x, band->current_pos.x);
      const float r = std::max(band->start_pos.x, band->current_pos.x);
      const float t = std::min(band->start_pos.y, band->current_pos.y);
      const float b = std::max(band->start_pos.y, band->current_pos.y);
      for (const auto& [id, node] : graph.nodes) {
        // A node is selected as soon as the band touches it; it need not lie wholly inside. With a
        // band from 0 to 50, a node starting at x = 50 is included.
        if (r >= node.x && l <= node.x + node.width && b >= node.y && t <= node.y + node.height &&
            !contains(graph.selected_nodes, id)) {
          graph.selected_nodes.push_back(id);
        }
      }
      result.needs_redraw = true;
    }
  } else if (const auto* nodes = std::get_if<graph_drag::Nodes>(&graph.drag)) {
    if (left) {
      const float s = graph.snap_spacing;
      // Snapping waits for the release, so nodes follow the pointer freely during the drag. With a
      // spacing of 20, x = 47 goes to 40 and x = 50 goes to 60. Each node snaps by itself, so
      // distances within a group may change.
      if (graph.snap_to_grid && s > 0) {
        for (const std::uint32_t id : nodes->node_ids) {
          const auto node = graph.nodes.find(id);
          if (node == graph.nodes.end()) continue;
          node->second.x = s * round_half_away(node->second.x / s);
          node->second.y = s * round_half_away(node->second.y / s);
        }
      }
      result.needs_redraw = true;
      result.graph_changed = true;
    }
  }
  // Whatever the branch did, the release ends the drag. It comes last because the branches above
  // still read from it.
  graph.drag = graph_drag::None{};
  return result;
}

// Carries on the current drag and returns whether a repaint is needed. There is no bounds test, so
// a drag keeps following a pointer that has left the box.
bool node_graph_pointer_move(NodeGraphState& graph, float x, float y) {
  const Vec2 e{x - graph.box.x, y - graph.box.y};
  const Vec2 g{(e.x - graph.pan_x) / graph.zoom, (e.y - graph.pan_y) / graph.zoom};
  if (auto* pan = std::get_if<graph_drag::Pan>(&graph.drag)) {
    // Worked out from the values saved at the press and not added up move by move: with a saved
    // pan of 30 and a pointer gone from 100 to 140, the pan is 70. Missed or repeated events thus
    // leave no error behind.
    graph.pan_x = pan->original_offset.x + (e.x - pan->start_pos.x);
    graph.pan_y = pan->original_offset.y + (e.y - pan->start_pos.y);
    return true;
  }
  // Stands after the pan, which read-only allows, and before the drags that change the graph or
  // its selection.
  if (graph.read_only) return false;
  if (auto* nodes = std::get_if<graph_drag::Nodes>(&graph.drag)) {
    nodes->current_pos = g;
    // The distance is in graph units, so nodes stay under the pointer at any zoom: 50 units on the
    // screen at a zoom of 2 move them by 25. Adding it to the saved positions keeps the group's
    // shape.
    const Vec2 delta{g.x - nodes->start_pos.x, g.y - nodes->start_pos.y};
    for (std::size_t i = 0; i < nodes->node_ids.size() && i < nodes->original_positions.size(); ++i) {
      const auto node = graph.nodes.find(nodes->node_ids[i]);
      if (node == graph.nodes.end()) continue;
      node->second.x = nodes->original_positions[i].x + delta.x;
      node->second.y = nodes->original_positions[i].y + delta.y;
    }
    return true;
  }
  if (auto* pending = std::get_if<graph_drag::Edge>(&graph.drag)) {
    pending->current_pos = g;
    const auto port = hit_port(graph, g, 10.0f);
    // Worked out afresh at every move, so leaving a port, or reaching one that cannot be
    // connected, clears the target.
    pending->hover_port = port && can_connect(graph, pending->from_port, *port) ? port : std::nullopt;
    return true;
  }
  if (auto* band = std::get_if<graph_drag::BoxSelect>(&graph.drag)) {
    band->current_pos = g;
    return true;
  }
  return false;
}

// Pans by the wheel's movement or zooms about the pointer, and returns false just when the pointer
// is outside the box. Read-only is not asked about here, as the view changes and the graph does
// not.
bool node_graph_wheel(NodeGraphState& graph, float x, float y, float delta_x, float delta_y, bool zoom) {
  const Vec2 e{x - graph.box.x, y - graph.box.y};
  if (e.x < 0 || e.y < 0 || e.x > graph.box.width || e.y > graph.box.height) return false;
  if (!zoom) {
    graph.pan_x -= delta_x;
    graph.pan_y -= delta_y;
    return true;
  }
  const float old_zoom = graph.zoom;
  // One step of delta_y changes the zoom by a tenth: 1 gives 0.9 times the old zoom and -1 gives
  // 1.1 times. A delta of 10 or more would make the factor zero or negative; the clamp then holds
  // the zoom at min_zoom.
  const float new_zoom = std::clamp(old_zoom * (1.0f - 0.1f * delta_y), graph.min_zoom, graph.max_zoom);
  // At a zoom limit the clamp gives back the old zoom, and the pan is left alone.
  if (std::fabs(new_zoom - old_zoom) > 1.1920929e-7f) {
    // The graph point under the pointer stays where it is.
    graph.pan_x = e.x - (e.x - graph.pan_x) * new_zoom / old_zoom;
    // With the pointer at 200, a pan of 100 and a zoom going from 1 to 1.1, the new pan is 200 -
    // 100 * 1.1 = 90. The graph point was (200 - 100) / 1 = 100 before and is (200 - 90) / 1.1 =
    // 100 after.
    graph.pan_y = e.y - (e.y - graph.pan_y) * new_zoom / old_zoom;
    graph.zoom = new_zoom;
  }
  return true;
}

}  // namespace morva::scene
