// What the window takes from the pictures of a page's media after a frame: the natural size of video elements.
#include <gtest/gtest.h>

#include "morva-scene/window/runner/runner_state.h"
#include "morva-web/dom/build.h"

namespace morva::scene {
namespace {

// Finds an element's node id by its `id` attribute. A missing one is recorded as a failure and
// gives 0, so the end iterator is not dereferenced.
web::NodeId element(const web::ViewDocument& document, const std::string& id) {
  const auto found = document.id_index.find(id);
  EXPECT_NE(found, document.id_index.end()) << id;
  return found == document.id_index.end() ? 0 : found->second;
}

TEST(VideoNaturalSizes, APictureSizesItsVideoOnceAndLeavesOtherElementsAlone) {
  web::BuiltDocument built = web::build_view_document(
      "<video id=a src=clip.webm></video><video id=b></video><img id=c src=clip.webm>", web::FetchedTexts{});
  web::ViewDocument& document = built.document;
  const web::NodeId a = element(document, "a");
  const web::NodeId b = element(document, "b");
  const web::NodeId c = element(document, "c");
  // Pictures are keyed by the node id written in decimal. The last key is not a number, so the
  // call has to pass over it.
  std::unordered_map<std::string, MediaFrame> pictures{
      {std::to_string(a), MediaFrame{.pixels = std::vector<std::uint8_t>(4), .width = 640, .height = 360}},
      {std::to_string(b), MediaFrame{.pixels = std::vector<std::uint8_t>(4), .width = 320, .height = 240}},
      {std::to_string(c), MediaFrame{.pixels = std::vector<std::uint8_t>(4), .width = 10, .height = 10}},
      {"not a node", MediaFrame{.width = 1, .height = 1}},
  };
  // Four pictures go in but 2 is expected: `c` is an `img`, and the last key names no node.
  EXPECT_EQ(apply_video_natural_sizes(document, pictures), 2u);
  const web::IntrinsicSize wide{640.0f, 360.0f, 640.0f / 360.0f};
  EXPECT_EQ(document.nodes.at(a).element_data->intrinsic, wide);
  // The ratio is width over height, 640 / 360 or about 1.78, and it has to reach the computed
  // style too.
  EXPECT_EQ(document.nodes.at(a).computed_style->aspect_ratio, 640.0f / 360.0f);
  ASSERT_TRUE(document.nodes.at(b).element_data) << "a video without attributes gets its size too";
  EXPECT_EQ(document.nodes.at(b).element_data->intrinsic->width, 320.0f);
  // An `img` may have no element data or no size at all; what must not turn up is the picture's
  // width of 10.
  const auto& image = document.nodes.at(c).element_data;
  EXPECT_TRUE(!image || !image->intrinsic || image->intrinsic->width != 10.0f);
  // The same pictures again change nothing, so no further layout is asked for.
  EXPECT_EQ(apply_video_natural_sizes(document, pictures), 0u);
}

}  // namespace
}  // namespace morva::scene
