// The pictures painting gets for a page's media elements: the host's newest, else the node's last good one, in
// the painters' packed RGBA; the cache that goes with its host; the page's media activity and node id lists.
#include "morva-scene/paint/media_frames.h"

#include <gtest/gtest.h>

#include <memory>

#include "morva-scene/tests/fake_media_host.h"

namespace morva::scene {
namespace {

using testing::FakeHost;

js::VideoFrame rgba(std::uint32_t width, std::uint32_t height, std::uint8_t red) {
  js::VideoFrame frame{.width = width, .height = height, .stride = width * 4};
  for (std::uint32_t i = 0; i < width * height; ++i) frame.data.insert(frame.data.end(), {red, 2, 3, 255});
  return frame;
}

struct PageHost {
  FakeHost* fake = nullptr;
  js::SharedMediaHost host;
  PageHost() : host(make()) {}
  std::unique_ptr<js::MediaHost> make() {
    auto owned = std::make_unique<FakeHost>();
    fake = owned.get();
    return owned;
  }
};

TEST(MediaFrameResolvers, AFrameIsKeptAndShownAgainWhenTheHostHasNoneOrFails) {
  PageHost page;
  MediaFrameResolverState state{.host = page.host};
  page.fake->frames.push_back(rgba(2, 1, 200));
  const std::optional<MediaFrame> first = resolve_web_media_frame(state, 7);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->width, 2u);
  EXPECT_EQ(first->pixels[0], 200);
  EXPECT_EQ(page.fake->frame_requests, (std::vector<std::string>{"7"}));

  // The host hands each picture out once: the node keeps showing its last one, in the ghost too.
  EXPECT_EQ(resolve_web_media_frame(state, 7)->pixels, first->pixels);
  page.fake->frame_error = js::MediaHostError{js::MediaHostErrorKind::NotReadable, "decoder stopped"};
  EXPECT_EQ(resolve_drag_ghost_media_frame(state, 7)->pixels, first->pixels);
  EXPECT_FALSE(resolve_web_media_frame(state, 8)) << "a node that never had a picture";

  page.fake->frame_error.reset();
  page.fake->frames.push_back(js::VideoFrame{.width = 4, .height = 4});  // no bytes: not usable
  EXPECT_EQ(resolve_web_media_frame(state, 7)->pixels, first->pixels);
  page.fake->frames.push_back(rgba(1, 1, 9));
  EXPECT_EQ(resolve_web_media_frame(state, 7)->pixels[0], 9);
}

TEST(MediaFrameResolvers, WithoutAHostThereAreNoPicturesAndAnotherHostsAreForgotten) {
  MediaFrameResolverState state;
  EXPECT_FALSE(resolve_web_media_frame(state, 1));

  PageHost first;
  state.host = first.host;
  first.fake->frames.push_back(rgba(1, 1, 50));
  ASSERT_TRUE(resolve_web_media_frame(state, 1));
  EXPECT_EQ(state.cache->frames.size(), 1u);

  // The next page's host never shows the last page's pictures.
  PageHost second;
  state.host = second.host;
  EXPECT_FALSE(resolve_web_media_frame(state, 1));
  EXPECT_TRUE(state.cache->frames.empty());

  second.fake->frames.push_back(rgba(1, 1, 60));
  ASSERT_TRUE(resolve_web_media_frame(state, 1));
  prune_media_frame_cache(*state.cache, std::nullopt);
  EXPECT_TRUE(state.cache->frames.empty());
}

TEST(MediaFrameResolvers, PicturesArePackedAsRgba) {
  // Two BGRA pixels a row, rows padded to 12 bytes.
  js::VideoFrame bgra{.data = {1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 9, 10, 11, 12, 13, 14, 15, 16, 0, 0, 0, 0},
                      .width = 2, .height = 2, .stride = 12, .format = js::PixelFormat::BGRA8};
  const std::optional<MediaFrame> packed = painter_frame(bgra);
  ASSERT_TRUE(packed);
  EXPECT_EQ(packed->pixels,
            (std::vector<std::uint8_t>{3, 2, 1, 4, 7, 6, 5, 8, 11, 10, 9, 12, 15, 14, 13, 16}));

  js::VideoFrame short_rows = rgba(2, 2, 1);
  short_rows.data.resize(12);
  EXPECT_FALSE(painter_frame(short_rows));
  js::VideoFrame planar = rgba(2, 2, 1);
  planar.format = js::PixelFormat::NV12;
  EXPECT_FALSE(painter_frame(planar));
}

TEST(PageMedia, ActivityAndNodeIds) {
  EXPECT_FALSE(page_media_active(std::nullopt));
  PageHost page;
  EXPECT_FALSE(page_media_active(page.host));
  page.fake->live_elements = {"4"};
  EXPECT_TRUE(page_media_active(page.host));
  EXPECT_EQ(parse_node_id_texts({"12", "x", "", "-1", "4294967295", "4294967296", "7 ", "3"}),
            (std::vector<std::uint32_t>{12, 4294967295u, 3}));
}

}  // namespace
}  // namespace morva::scene
