/*
 * Checks state that is fed into a document or control after it was built: viewport and scroll
 * offsets, natural sizes of media, and a control's selection and reset. The sticky tests write
 * geometry and a sticky record by hand, set the viewport window and read the translation back from
 * the geometry; the call's result says whether a translation changed. Natural sizes find their
 * elements by URL, and the number of elements updated is returned. The form control tests work on
 * the control state alone and need no document.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "morva-web/dom/form_controls/form_control_state.h"
#include "morva-web/dom/view_document.h"
#include "morva-web/layout/node_geometry.h"
#include "morva-web/layout/sticky_position.h"

namespace morva::web {
namespace {

// A minimal page for tests that skip layout: one html root, with boxes added directly under it and
// their geometry filled in by hand.
struct StickyPage {
  StickyPage() {
    root = document.allocate_node_id();
    document.emplace_node(root, NodeKind::element(), ElementTag(TagKind::Html));
    document.root = root;
  }
  // A div under the root with the border box `box`.
  NodeId add(Rect box) {
    const NodeId id = document.allocate_node_id();
    ViewNode& node = document.emplace_node(id, NodeKind::element(), ElementTag(TagKind::Div));
    node.parent = root;
    document.node(root)->children.push_back(id);
    NodeGeometry& placed = geometry(id);
    placed.x = box.x;
    placed.y = box.y;
    placed.width = box.width;
    placed.height = box.height;
    return id;
  }
  // Valid until the next node is added.
  NodeGeometry& geometry(NodeId id) { return mutable_geometry(document, id); }
  ViewDocument document;
  NodeId root = 0;
};

TEST(StickyTest, TranslationsUnderTheViewport) {
  struct Case {
    const char* name;
    float y;
    float height;
    std::optional<float> top;
    std::optional<float> bottom;
    float scroll_y;
    float expected_ty;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Case cases[] = {
      {"top pushes down", 100, 20, 10.0f, std::nullopt, 150, 60},
      {"top not reached", 100, 20, 10.0f, std::nullopt, 50, 0},
      {"bottom wins over top", 100, 1000, 0.0f, 0.0f, 200, -300},
      {"bottom pulls up", 700, 50, std::nullopt, 10.0f, 0, -160},
      {"NaN inset adjusts nothing", 100, 20, nan, std::nullopt, 150, 0},
  };
  // Worked through: a scroll of 150 plus inset 10 is 160, which is 60 below y 100. At scroll 50
  // the line is at 60, above the box, so nothing moves. With both insets 0, top alone would push
  // by 100, but the viewport ends at 800 and the box at 1100, giving -300. In the last bottom case
  // the limit is 600 - 10 = 590 against a box end of 750, giving -160.
  for (const Case& c : cases) {
    StickyPage page;
    NodeGeometry& node = page.geometry(page.add({0, c.y, 100, c.height}));
    node.sticky = StickyRecord{.scroll_container = page.root, .top = c.top, .bottom = c.bottom};
    set_viewport_window_unscrolled(page.document, 0, c.scroll_y, 800, 600);
    EXPECT_EQ(node.sticky_translate_y, c.expected_ty) << c.name;
    // No row sets a left or right inset, so the horizontal translation has to stay 0.
    EXPECT_EQ(node.sticky_translate_x, 0.0f) << c.name;
  }
}

TEST(StickyTest, InnerContainersUseTheirBoxAndScrollOffset) {
  StickyPage page;
  const NodeId scroller_id = page.add({0, 0, 0, 0});
  // The container's own geometry is all zero and its real box is in the fragment. If the geometry
  // were used instead, the sticky box would sit at y 420 in the container and not at 20.
  page.geometry(scroller_id).layout_fragment = Fragment{.border_rect = {50, 400, 300, 200}};
  NodeGeometry& node = page.geometry(page.add({60, 420, 40, 40}));
  node.sticky = StickyRecord{.scroll_container = scroller_id, .top = 0.0f, .right = 0.0f, .left = 5.0f};

  // Not in the offset map: not scrolled. Box relative to the container: x 10, y 20.
  EXPECT_FALSE(set_viewport_window(page.document, 0, 0, 800, 600, {}));
  // Unscrolled, the box already clears its insets: 20 is past the top inset of 0 and 10 is past
  // the left inset of 5.
  EXPECT_EQ(node.sticky_translate_y, 0.0f);

  EXPECT_TRUE(set_viewport_window(page.document, 0, 0, 800, 600, {{scroller_id, {20.0f, 50.0f}}}));
  // Down: scroll 50 minus y 20 is 30. Across: scroll 20 plus inset 5 is 25, minus x 10 is 15. The
  // right inset does not pull back, since the box then ends at 65, well before 20 + 300 = 320.
  EXPECT_EQ(node.sticky_translate_y, 30.0f);
  EXPECT_EQ(node.sticky_translate_x, 15.0f);
  // The same values again: nothing changes.
  EXPECT_FALSE(set_viewport_window(page.document, 0, 0, 800, 600, {{scroller_id, {20.0f, 50.0f}}}));

  // A container that is neither the root nor live gives (0, 0).
  node.sticky->scroll_container = 9999;
  // Going back from (15, 30) to (0, 0) is itself a change, hence true. The offset listed for 9999
  // does not make it a container.
  EXPECT_TRUE(set_viewport_window(page.document, 0, 0, 800, 600, {{9999, {20.0f, 50.0f}}}));
  EXPECT_EQ(node.sticky_translate_x, 0.0f);
  EXPECT_EQ(node.sticky_translate_y, 0.0f);
}

TEST(StickyTest, TheViewportIsStoredEvenWithoutLiveNodes) {
  ViewDocument document;
  // The result is about sticky translations, not about the window: false here, although the stored
  // viewport did change.
  EXPECT_FALSE(set_viewport_window_unscrolled(document, 3, 120.5f, 800, 600));
  EXPECT_EQ(document.viewport_window, (ViewportWindow{3, 120.5f, 800, 600.0f}));

  // After layout moved a sticky node, the first call reports a change.
  StickyPage page;
  NodeGeometry& node = page.geometry(page.add({0, 100, 10, 10}));
  node.sticky = StickyRecord{.scroll_container = page.root, .top = 0.0f};
  EXPECT_TRUE(set_viewport_window_unscrolled(page.document, 0, 150, 800, 600));
  EXPECT_FALSE(set_viewport_window_unscrolled(page.document, 0, 150, 800, 600));
  // The translation drops from 150 - 100 = 50 to 150 - 120 = 30. The viewport is the same as
  // before, so the new position must be compared and not just the window.
  node.y = 120;
  EXPECT_TRUE(set_viewport_window_unscrolled(page.document, 0, 150, 800, 600));
}

TEST(NaturalSizeTest, ImagesVideosAndPostersShowingTheUrl) {
  StickyPage page;
  // Adds a div and turns it into the wanted element. It returns the id and not the node, because
  // more nodes are added afterwards.
  auto media = [&](TagKind tag, const char* url, const char* poster) {
    ViewNode& node = *page.document.node(page.add({}));
    node.tag = ElementTag(tag);
    node.element_data.emplace();
    if (url != nullptr) node.element_data.make_mut().url = url;
    if (poster != nullptr) node.element_data.make_mut().poster = poster;
    return node.node_id;
  };
  const NodeId img = media(TagKind::Img, "a.png", nullptr);
  const NodeId img2 = media(TagKind::Img, "a.png", nullptr);
  const NodeId other = media(TagKind::Img, "b.png", nullptr);
  const NodeId video = media(TagKind::Video, "a.png", "p.png");
  ViewDocument& document = page.document;

  // A zero height is refused before anything is written: no element is counted and the image keeps
  // no intrinsic size.
  EXPECT_EQ(document.set_image_natural_size("a.png", 200, 0), 0u);
  EXPECT_FALSE(document.node(img)->element_data->intrinsic.has_value());
  // Two images show this URL. The video has the same one but is not counted, as this call is for
  // images. The ratio is 200 / 100 = 2.
  EXPECT_EQ(document.set_image_natural_size("a.png", 200, 100), 2u);
  for (NodeId id : {img, img2}) {
    EXPECT_EQ(document.node(id)->element_data->intrinsic, (IntrinsicSize{200.0f, 100.0f, 2.0f}));
    EXPECT_EQ(document.node(id)->computed_style->aspect_ratio, 2.0f);
  }
  EXPECT_FALSE(document.node(other)->element_data->intrinsic.has_value());
  EXPECT_FALSE(document.node(video)->element_data->intrinsic.has_value());

  // A video frame of zero height updates nothing (no infinite aspect ratio).
  EXPECT_EQ(document.set_natural_size_for_tag("a.png", 200, 0, TagKind::Video), 0u);
  EXPECT_FALSE(document.node(video)->computed_style->aspect_ratio.has_value());
  EXPECT_EQ(document.set_natural_size_for_tag("a.png", 320, 240, TagKind::Video), 1u);

  EXPECT_EQ(document.set_poster_natural_size("p.png", 0, 10), 0u);
  EXPECT_EQ(document.set_poster_natural_size("p.png", 100, 50), 1u);
  EXPECT_EQ(document.node(video)->element_data->poster_intrinsic, (IntrinsicSize{100.0f, 50.0f, 2.0f}));
  // The poster's own ratio is 2, and it stays with the poster's size: it must not replace the
  // ratio that the video frame set.
  EXPECT_NE(document.node(video)->computed_style->aspect_ratio, 2.0f);
}

TEST(FormControlSelectionTest, OffsetsAreClampedToCharacterBoundaries) {
  FormControlStates states;
  // No state exists for control 1 yet, and setting a selection does not create one; asking for it
  // with get_mut on the next line does.
  EXPECT_EQ(states.set_selection(1, 0, 0, SelectionDirection::None), std::nullopt);
  states.get_mut(1).value = "a\xC3\xA9z";  // "aéz": é is two bytes, 1 and 2
  // The value is four bytes long, so 99 is cut to 4. Offset 2 falls inside the two-byte character
  // and moves back to its start at 1. The start may then lie after the end; the two are not
  // swapped.
  const auto stored = states.set_selection(1, 99, 2, SelectionDirection::Backward);
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(*stored, std::make_tuple(std::size_t{4}, std::size_t{1}, SelectionDirection::Backward));
  EXPECT_EQ(states.get(1)->selection_start, 4u);
  EXPECT_EQ(states.get(1)->selection_end, 1u);
}

TEST(FormControlSelectionTest, ResetTakesTheDefaultValue) {
  FormControlState state;
  state.default_value = "abc";
  state.value = "typed";
  state.value_dirty = true;
  state.composition = Composition{"x", 0, 1};
  state.selection_direction = SelectionDirection::Forward;
  EXPECT_TRUE(state.reset_value());
  EXPECT_EQ(state.value, "abc");
  EXPECT_FALSE(state.value_dirty);
  // The caret goes to the end of the restored text, 3 for "abc", since offsets from the typed text
  // could lie beyond it.
  EXPECT_EQ(state.selection_start, 3u);
  EXPECT_EQ(state.selection_end, 3u);
  EXPECT_EQ(state.selection_direction, SelectionDirection::None);
  EXPECT_FALSE(state.composition.has_value());
  // A second reset finds the state already at its default and reports that nothing changed.
  EXPECT_FALSE(state.reset_value());
}

}  // namespace
}  // namespace morva::web
