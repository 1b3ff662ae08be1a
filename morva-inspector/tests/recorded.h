// Reading back what the developer tools recorded into a painter, and a runtime host over a fixed scene.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "morva-inspector/scene_interface.h"
#include "morva-ir/data_document.h"
#include "morva-ir/view_document.h"
#include "zog-draw/painter/painter.h"

namespace morva::inspector::testing {

// A flat copy of one text command, so tests can compare plain values after the painter is gone.
struct Text {
  std::string text;
  float x = 0;  // window or panel space, after the recorded transform
  float y = 0;
  float size = 0;
  zog::draw::PaintColor color;
  std::int32_t z = 0;
};

struct Fill {
  zog::draw::PaintRect rect;  // after the recorded transform
  zog::draw::PaintColor color;
  std::int32_t z = 0;
};

struct Hit {
  std::uint32_t id = 0;
  zog::draw::PaintRect rect;
  std::int32_t z = 0;
};

// Keeps the order of recording, which value_after relies on to pair a label with its value.
inline std::vector<Text> texts(const zog::draw::Painter& painter) {
  std::vector<Text> out;
  for (const auto& cmd : painter.commands) {
    if (const auto* t = std::get_if<zog::draw::DrawText>(&cmd)) {
      // Only the origin goes through the transform; the size is copied as recorded.
      const auto at = t->transform.apply(t->run.origin);
      out.push_back({t->run.text, at.x, at.y, t->run.size, t->run.color, t->z});
    }
  }
  return out;
}

inline std::vector<Fill> fills(const zog::draw::Painter& painter) {
  std::vector<Fill> out;
  for (const auto& cmd : painter.commands) {
    if (const auto* f = std::get_if<zog::draw::FillRect>(&cmd)) {
      const auto at = f->transform.apply({f->rect.x, f->rect.y});
      // The corner is transformed while width and height stay as recorded, which fits transforms
      // that only move things. std::get throws if the brush is not a solid one, so this helper is
      // for drawings with solid fills.
      out.push_back({{at.x, at.y, f->rect.width, f->rect.height}, std::get<zog::draw::SolidBrush>(f->brush).color, f->z});
    }
  }
  return out;
}

inline std::vector<Hit> hits(const zog::draw::Painter& painter) {
  std::vector<Hit> out;
  for (const auto& cmd : painter.commands) {
    if (const auto* h = std::get_if<zog::draw::HitRect>(&cmd)) {
      const auto at = h->transform.apply({h->rect.x, h->rect.y});
      out.push_back({h->region_id, {at.x, at.y, h->rect.width, h->rect.height}, h->z});
    }
  }
  return out;
}

// Matches the whole string and returns the first hit, or null. The pointer leads into the given
// vector: with a temporary it is valid only until the end of the full expression.
inline const Text* find_text(const std::vector<Text>& all, std::string_view text) {
  for (const Text& t : all) {
    if (t.text == text) return &t;
  }
  return nullptr;
}

// The text drawn right after `label` (a details row's value).
inline const Text* value_after(const std::vector<Text>& all, std::string_view label) {
  // Written as i + 1 < size so that an empty list ends the loop at once; size() - 1 would wrap
  // around. A label that comes last has no value and gives null.
  for (std::size_t i = 0; i + 1 < all.size(); ++i) {
    if (all[i].text == label) return &all[i + 1];
  }
  return nullptr;
}

inline std::vector<std::string> text_strings(const std::vector<Text>& all) {
  std::vector<std::string> out;
  for (const Text& t : all) out.push_back(t.text);
  return out;
}

inline zog::draw::Painter make_painter() { return zog::draw::Painter(1.0f, 1280, 900); }

// The child ids are not checked against any document, so a test can name children that do not
// exist.
inline ir::IrViewNode view_node(std::string id, ir::ViewNodeKind kind, std::vector<std::string> children = {}) {
  ir::IrViewNode node;
  node.id = std::move(id);
  node.kind = kind;
  node.children = std::move(children);
  return node;
}

// A runtime host over a scene the test builds.
class FakeRuntimeHost final : public RuntimeHost {
 public:
  // Tests fill these members directly. scene_context passes their addresses, so later changes need
  // no new setup, but the host must outlive the context.
  ir::IrViewDocument view;
  ir::DataDocument data;
  std::unordered_map<std::string, Rect> rects;
  NodeBoxes boxes;
  std::optional<WebHit> hit;
  // The live page's nodes by id, and their boxes where the window shows them.
  std::unordered_map<std::string, ir::IrViewNode> page_nodes;
  std::unordered_map<std::string, Rect> page_boxes;
  // Mutable because web_hit_test is const; it lets a test check whether the page was asked at all.
  mutable int hit_tests = 0;

  [[nodiscard]] SceneContext scene_context() const override { return {&view, &data, &rects, &boxes}; }
  // Ignores the position and gives the prepared hit, so the test decides what lies under the
  // pointer.
  [[nodiscard]] std::optional<WebHit> web_hit_test(float, float) const override {
    ++hit_tests;
    return hit;
  }
  [[nodiscard]] std::optional<Rect> web_node_box(std::string_view id) const override {
    // The map's keys are std::string, so the view is copied for the lookup. A node may be in
    // page_nodes and have no box here.
    const auto found = page_boxes.find(std::string(id));
    if (found == page_boxes.end()) return std::nullopt;
    return found->second;
  }
  [[nodiscard]] std::optional<ir::IrViewNode> web_node(std::string_view id) const override {
    const auto found = page_nodes.find(std::string(id));
    if (found == page_nodes.end()) return std::nullopt;
    return found->second;
  }
};

}  // namespace morva::inspector::testing
