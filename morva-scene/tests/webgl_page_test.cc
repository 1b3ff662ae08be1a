// Pages that use WebGL, run through morva-runpage on SwiftShader: the WebGL layer over the page's WebGPU (pages of
// our own, and a three.js scene, the library installed from its lock file on first use), the Babylon WebGPU profile
// that refuses WebGL, and the pages refused at construction. Each page writes one result text, one line per probe.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <sstream>
#include <string>

#include "morva-base/testing/child_process.h"
#include "morva-base/testing/npm_packages.h"
#include "morva-base/testing/temp_dir.h"
#include "zog-text/testing/test_fonts.h"

namespace {

namespace fs = std::filesystem;
using morva::base::testing::ChildResult;
using morva::base::testing::run_child;
using morva::base::testing::TempDir;

class WebGlPageTest : public ::testing::Test {
 protected:
  ChildResult run(const std::string& page, int ticks = 20, const fs::path& folder = MORVA_WEBGL_PAGES) {
    const std::string url = "file://" + (folder / page).string();
    // A turn's budget that a loaded machine does not run out of: what the pages draw is tested, not how fast.
    return run_child(MORVA_RUNPAGE,
                     {url, "--ticks", std::to_string(ticks), "--budget-ms", "60000", "--eval", "result"},
                     {{"FONTCONFIG_FILE", fonts_.config_file().string()}, {"HOME", home_.path().string()}});
  }
  // The page's `result` as a text; "" (and a failure) when the run failed or the result was not a text.
  std::string result_of(const std::string& page, ChildResult* kept = nullptr,
                        const fs::path& folder = MORVA_WEBGL_PAGES) {
    ChildResult finished = run(page, 20, folder);
    EXPECT_EQ(finished.exit_code, 0) << page << ": " << finished.err;
    const nlohmann::json value = nlohmann::json::parse(finished.out, nullptr, false);
    EXPECT_TRUE(value.is_string()) << page << ": " << finished.out << finished.err;
    if (kept != nullptr) *kept = finished;
    return value.is_string() ? value.get<std::string>() : "";
  }

  TempDir home_;
  zog::text::testing::TestFonts fonts_;
};

TEST_F(WebGlPageTest, AWebGl1ClearIsReadBackAndContextsAnswerByTheirVersion) {
  ChildResult finished;
  EXPECT_EQ(result_of("webgl1_clear.html", &finished),
            "status ready\n"
            "WebGLRenderingContext true, WebGL2RenderingContext false, version 1\n"
            "pixel 0,128,255,255\n"
            "again true, webgl2 null, 2d null\n"
            "preserveDrawingBuffer null\n"
            "new WebGLRenderingContext: TypeError: Illegal constructor\n"
            "plain object false");
  EXPECT_NE(finished.err.find("MORVA-WEBGL-ATTRIBUTES: preserveDrawingBuffer, unpremultiplied/opaque alpha and "
                              "stencil await fork qualification"),
            std::string::npos)
      << finished.err;
}

TEST_F(WebGlPageTest, AWebGl2TriangleIsDrawnFromAVertexBufferWithAShaderProgram) {
  EXPECT_EQ(result_of("webgl2_triangle.html"),
            "WebGL2RenderingContext true, WebGLRenderingContext false\n"
            "centre 255,0,0,255\n"
            "corner 0,0,255,255\n"
            "gpu errors 0");
}

// The library makes a pipeline for every draw; more draws than the page's pipeline budget (2,048) in one turn still
// draw, as equal pipelines are shared.
TEST_F(WebGlPageTest, MoreDrawsInOneTurnThanThePageHasPipelinesAllDraw) {
  EXPECT_EQ(result_of("many_draws.html"), "draws 2500, last colour 255,255,0,255, gpu errors []");
}

TEST_F(WebGlPageTest, UnderTheBabylonProfileWebGlIsRefusedAndThePreflightRejectsWithoutWebGpu) {
  EXPECT_EQ(result_of("babylon_profile.html"),
            "preflight function, layer undefined\n"
            "webgl: NotSupportedError MORVA-BWG-RUNTIME-WEBGL-CONTEXT\n"
            "webgl2 after a failure: NotSupportedError MORVA-BWG-RUNTIME-SILENT-DOWNGRADE\n"
            "2d: a context\n"
            "without navigator.gpu: true NotSupportedError MORVA-BWG-RUNTIME-WEBGPU-UNAVAILABLE: WebGPU is "
            "unavailable in this Morva host; no fallback engine will be created. Use a WebGPU-enabled Morva runtime "
            "and the required native backend for this target.");
}

// The profile targets Direct3D 12; SwiftShader is a CPU adapter on Vulkan, refused as a downgrade.
TEST_F(WebGlPageTest, TheBabylonPreflightRejectsAnAdapterOffTheProfilesBackend) {
  EXPECT_EQ(result_of("babylon_adapter.html"),
            "NotSupportedError MORVA-BWG-RUNTIME-ADAPTER-DOWNGRADE: use a compatible non-fallback adapter on the "
            "target's required native backend");
}

TEST_F(WebGlPageTest, APageWhoseProfileVersionIsUnqualifiedIsNotLoaded) {
  const ChildResult finished = run("wrong_profile.html");
  EXPECT_NE(finished.exit_code, 0);
  EXPECT_NE(finished.err.find("MORVA-BWG-RUNTIME-PROFILE: select exactly one meta morva-runtime-profile="
                              "\"babylon-webgpu-9.20.0\"; other profile versions are unqualified"),
            std::string::npos)
      << finished.err;
}

// A lit cube through three.js's WebGLRenderer: its shaders, buffers and draws all go through the layer. The cube
// fills the centre in its lit orange; the corner keeps the clear colour exactly.
TEST_F(WebGlPageTest, AThreeJsLitCubeIsDrawn) {
  const fs::path installed = fs::path(MORVA_SCENE_BUILD_DIR) / "three-cube";
  ASSERT_EQ(morva::base::testing::install_npm_packages(fs::path(MORVA_SOURCE_DIR) / "morva-scene/tests/three-cube",
                                                       installed, "node_modules/three/build/three.module.js"),
            "");
  TempDir page;
  for (const char* name : {"three.module.js", "three.core.js"}) {
    fs::copy_file(installed / "node_modules/three/build" / name, page.path() / name);
  }
  fs::copy_file(fs::path(MORVA_WEBGL_PAGES) / "three_cube.html", page.path() / "three_cube.html");
  const std::string text = result_of("three_cube.html", nullptr, page.path());
  ASSERT_TRUE(text.starts_with("centre ")) << text;
  std::istringstream centre(text.substr(7, text.find('\n') - 7));
  int r = 0, g = 0, b = 0, a = 0;
  char comma = 0;
  centre >> r >> comma >> g >> comma >> b >> comma >> a;
  EXPECT_TRUE(r > 128 && g > 40 && g < r && b < 40 && a == 255) << text;
  EXPECT_EQ(text.substr(text.find('\n') + 1), "corner 32,48,64,255");
}

}  // namespace
