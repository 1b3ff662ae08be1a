// The page's media: where a media element's source may lead the decoder, and the media host and natives a page
// runtime gets from the installed factory (or, without one, the media script's fallbacks).
#include "morva-scene/page/services/page_media.h"

#include <gtest/gtest.h>

#include <memory>

#include "morva-base/testing/scoped_env.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-base/url.h"
#include "morva-js/media/capability_gate.h"
#include "morva-scene/tests/fake_media_host.h"
#include "morva-scene/tests/page_runtime_fixture.h"

namespace morva::scene {
namespace {

using testing::FakeHost;

// Flattens the resolver's three possible answers into one string, so each expectation is a plain
// comparison. An empty answer becomes "(declined)", an error gets the prefix "refused: ", and a
// success is the local path itself.
std::string resolved(const js::MediaSourceResolver& resolver, std::string_view source) {
  const js::MediaSourceResolution answer = resolver(source);
  if (!answer) return "(declined)";
  return *answer ? **answer : "refused: " + answer->error();
}

// The resolver and the test share the `prepared` cell. It is empty at first, so each local
// spelling is refused: file URL, asset URL, absolute path and bare name. Filling it after the
// resolver was built still changes the answer, so the cell has to be read on each call and not
// copied at construction.
TEST(PageMediaSources, ANetworkPageNamesNoLocalFileButItsPreparedMediaPass) {
  auto prepared = std::make_shared<std::optional<std::string>>();
  const js::MediaSourceResolver resolver = page_media_source_resolver("https://a.test/page.html", prepared);
  const std::string refused = "refused: a network page cannot play local media files";
  EXPECT_EQ(resolved(resolver, "file:///etc/passwd"), refused);
  EXPECT_EQ(resolved(resolver, "zuno-asset://app/clip.webm"), refused);
  EXPECT_EQ(resolved(resolver, "/tmp/clip.webm"), refused);
  EXPECT_EQ(resolved(resolver, "clip.webm"), refused);
  // The host refuses network URLs itself.
  EXPECT_EQ(resolved(resolver, "https://a.test/clip.webm"), "(declined)");
  *prepared = "/tmp/retained.webm";
  EXPECT_EQ(resolved(resolver, "/tmp/retained.webm"), "/tmp/retained.webm");
  // The exemption covers the one prepared path, not its folder: a sibling in /tmp is still
  // refused.
  EXPECT_EQ(resolved(resolver, "/tmp/other.webm"), refused);
}

TEST(PageMediaSources, AnAppPagePlaysItsFilesByPath) {
  base::testing::TempDir dir;
  // The space and the '#' are deliberate. In a file URL both must be escaped, since a bare '#'
  // would start a fragment, so getting `clip` back unchanged shows that the resolver decodes the
  // URL into a real path.
  const std::string clip = dir.write("a b#1.webm", "x").string();
  const std::string page = base::Url::from_file_path(dir.write("page.html", "").string())->href();
  const js::MediaSourceResolver resolver =
      page_media_source_resolver(page, std::make_shared<std::optional<std::string>>());
  EXPECT_EQ(resolved(resolver, base::Url::from_file_path(clip)->href()), clip);
  // `rfind(prefix, 0) == 0` is a starts-with test, which leaves the rest of the message, after the
  // fixed wording, free to change.
  EXPECT_EQ(resolved(resolver, "file:///no/such/clip.webm").rfind("refused: ZUNO media file does not exist", 0), 0u);
  EXPECT_EQ(resolved(resolver, "http://127.0.0.1:9/a.webm"), "(declined)");
}

class FakeFactory final : public js::MediaHostFactory {
 public:
  // The config is ignored and each call makes a new host, so what the tests see of capabilities
  // cannot come from the fake.
  std::unique_ptr<js::MediaHost> create_media_host(js::MediaHostConfig) const override {
    return std::make_unique<FakeHost>();
  }
};

// Installs a factory for the test and removes it again.
struct InstalledFactory {
  // The factory is installed for the whole process and not for one page. It must therefore be in
  // place before the page runtime is built and be gone before a test that expects no factory.
  InstalledFactory() { js::install_media_host_factory(std::make_shared<FakeFactory>()); }
  ~InstalledFactory() { js::install_media_host_factory(nullptr); }
};

TEST(PageMediaConstruction, APageGetsTheGatedHostAndEveryNative) {
  base::testing::TempDir dir;
  // The package file sits beside the page and names the camera alone. With consent granted through
  // the environment for the length of the test, the camera ends up allowed and the microphone,
  // which is not listed, stays denied.
  dir.write("zuno-package.json", R"({"capabilities": ["media.camera.capture"]})");
  const std::string page = base::Url::from_file_path(dir.write("page.html", "").string())->href();
  base::testing::ScopedEnv consent({{"MORVA_MEDIA_CAPTURE_CONSENT", "grant"}});
  // Declared before `live`, so it is destroyed after it: the page goes first, then the factory.
  InstalledFactory factory;
  testing::LivePageRuntime live("<!doctype html><body></body>", page);
  ASSERT_TRUE(live.runtime);
  ASSERT_TRUE(live.runtime->media_host);
  // The cast succeeds only if the page holds the capability gate itself and not the bare FakeHost
  // that the factory returned.
  auto* gate = dynamic_cast<js::MediaCapabilityGate*>(live.runtime->media_host->borrow_mut()->get());
  ASSERT_NE(gate, nullptr);
  EXPECT_TRUE(gate->is_granted(js::CaptureKind::Camera));
  EXPECT_FALSE(gate->is_granted(js::CaptureKind::Microphone));
  // Sorting makes the check independent of registration order. The list is exact, so adding or
  // removing a native means changing it here too.
  EXPECT_EQ(live.js("Object.keys(__morva_media_native).sort().join(',')"),
            "captureFrame,discardPreparedMedia,enumerateDevices,getUserMedia,invalidateMedia,loadMedia,"
            "loadPreparedMedia,microphoneLevel,microphoneSamples,pauseMedia,playMedia,seekMedia,setMediaMuted,"
            "stopTrack");
  EXPECT_EQ(live.js("typeof navigator.mediaDevices.getUserMedia"), "function");
}

TEST(PageMediaConstruction, WithoutAFactoryThePageHasNoNativesAndTheScriptsFallbacks) {
  testing::LivePageRuntime live("<!doctype html><body><video id=v></video></body>");
  ASSERT_TRUE(live.runtime);
  // No InstalledFactory exists in this test, so the runtime is built without a host. The script
  // must then supply both the video element class and a device list of its own.
  EXPECT_FALSE(live.runtime->media_host);
  EXPECT_EQ(live.js("typeof globalThis.__morva_media_native"), "undefined");
  EXPECT_EQ(live.js("document.getElementById('v') instanceof HTMLVideoElement"), "true");
  EXPECT_EQ(live.js("JSON.stringify(__morva_media.devices.map(function (d) { return d.kind; }))"),
            R"(["audioinput","videoinput"])");
}

}  // namespace
}  // namespace morva::scene
