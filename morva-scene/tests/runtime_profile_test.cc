// The runtime profile a page's HTML selects, over the cases that decide it, and what construction installs for it:
// nothing for a wrong selection (the page is refused), the Babylon preflight whatever the origin may run, and the
// WebGL layer only for a page that may run scripts and have WebGPU.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "morva-scene/page/runtime/page_runtime_construction.h"
#include "morva-scene/page/runtime/runtime_profile.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-js/engine_runtime/script_engine.h"
#include "morva-scene/page/runtime/webgl_layer.h"

namespace morva::scene {
namespace {

const std::string kProfileMessage =
    "MORVA-BWG-RUNTIME-PROFILE: select exactly one meta morva-runtime-profile=\"babylon-webgpu-9.20.0\"; other "
    "profile versions are unqualified";

std::string meta(const std::string& content) {
  return "<meta name=\"morva-runtime-profile\" content=\"" + content + "\">";
}

// "selected", "none" or the message.
std::string profile_of(const std::string& html) {
  const web::ParsedHtml parsed = web::ParsedHtml::parse(html);
  const RuntimeProfileResult result = babylon_runtime_profile(&parsed);
  if (const std::string* message = std::get_if<std::string>(&result)) return *message;
  return std::get<RuntimeProfile>(result) == RuntimeProfile::BabylonWebgpu ? "selected" : "none";
}

TEST(RuntimeProfileTest, TheMetaElementsOfAPageSelectTheProfileOrAreRefused) {
  struct Case {
    const char* what;
    std::string html;
    std::string expected;
  };
  const Case cases[] = {
      {"the qualified profile", meta("babylon-webgpu-9.20.0"), "selected"},
      {"the qualified profile in the body", "<body><p>x</p>" + meta("babylon-webgpu-9.20.0"), "selected"},
      {"another version", meta("babylon-webgpu-9.19.0"), kProfileMessage},
      {"the family name alone", meta("babylon-webgpu"), kProfileMessage},
      {"the profile beside another", meta("babylon-webgpu-9.20.0") + meta("other"), kProfileMessage},
      {"another before the profile", meta("other") + meta("babylon-webgpu-9.20.0"), kProfileMessage},
      {"the profile twice", meta("babylon-webgpu-9.20.0") + meta("babylon-webgpu-9.20.0"), kProfileMessage},
      {"other profiles only", meta("other") + meta("x"), "none"},
      {"a meta without content beside the profile",
       "<meta name=\"morva-runtime-profile\">" + meta("babylon-webgpu-9.20.0"), "selected"},
      {"another meta name", "<meta name=\"runtime-profile\" content=\"babylon-webgpu-9.19.0\">", "none"},
      {"no meta", "<p>hello</p>", "none"},
  };
  for (const Case& c : cases) EXPECT_EQ(profile_of(c.html), c.expected) << c.what;
  EXPECT_EQ(std::get<RuntimeProfile>(babylon_runtime_profile(nullptr)), RuntimeProfile::None) << "no HTML";
}

TEST(RuntimeProfileTest, MetaContentValuesComeInDocumentOrderWithoutTheMetasThatLackContent) {
  const web::ParsedHtml parsed = web::ParsedHtml::parse(
      meta("a") + "<meta name=\"morva-runtime-profile\"><meta name=\"other\" content=\"z\"><body>" + meta(""));
  EXPECT_EQ(meta_content_values(parsed.document()), (std::vector<std::string>{"a", ""}));
}

TEST(RuntimeProfileTest, APageWhoseProfileIsWrongIsNotConstructed) {
  PageRuntimeInputs inputs;
  inputs.page_url = "https://app.example/";
  inputs.page_html = "<!doctype html>" + meta("babylon-webgpu-9.19.0") + "<script>var ran = true;</script>";
  const auto runtime = construct_web_page_runtime(inputs);
  ASSERT_FALSE(runtime);
  EXPECT_EQ(runtime.error().one_line(), kProfileMessage);
}

// What the page's globals say of the 3D start: the preflight, the layer and its status.
std::string start_of(const PageRuntimeInputs& inputs) {
  auto runtime = construct_web_page_runtime(inputs);
  if (!runtime) return "not constructed: " + runtime.error().one_line();
  const base::Result<std::string> seen = js::eval_to_string(
      (*runtime)->engine,
      "typeof __morva_babylon_webgpu_preflight + ' ' + typeof __morva_byegl + ' ' + "
      "String(globalThis.__morva_byegl_status).split(':')[0]");
  (*runtime)->shutdown();
  return seen ? *seen : seen.error().one_line();
}

PageRuntimeInputs page(std::string url, std::string html = "<!doctype html><p>page</p>") {
  PageRuntimeInputs inputs;
  inputs.page_url = std::move(url);
  inputs.page_html = std::move(html);
  return inputs;
}

TEST(WebGlLayerConstructionTest, APageRefusedWebGpuGetsNoLayer) {
  EXPECT_EQ(start_of(page("http://app.example/")), "undefined undefined undefined");
}

// No GPU device service in this process: the GPU never admits the layer, and the page loads without WebGL.
TEST(WebGlLayerConstructionTest, ALayerTheGpuDoesNotAdmitLeavesThePageUnavailableWebGlAndSaysWhy) {
  ::testing::internal::CaptureStderr();
  const std::string start = start_of(page("https://app.example/"));
  const std::string printed = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(start, "undefined object unavailable");
  EXPECT_NE(printed.find("MORVA-WEBGL-UNAVAILABLE "), std::string::npos) << printed;
}

TEST(WebGlLayerConstructionTest, AnOriginThatMayNotRunScriptsGetsTheBabylonPreflightButNoLayer) {
  for (const bool babylon : {false, true}) {
    PageRuntimeInputs inputs = page("https://frame.example/", babylon ? meta("babylon-webgpu-9.20.0") : "<p>x</p>");
    js::PageSecurityOrigin origin = js::page_security_origin(inputs.page_url, false);
    origin.scripts_allowed = false;
    inputs.security_origin = origin;
    inputs.inline_frame = true;
    EXPECT_EQ(start_of(inputs), babylon ? "function undefined undefined" : "undefined undefined undefined");
  }
}

// The admission wait runs the GPU's answers, so the promise it waits for can settle, but none of the page's timers
// (the hosts they may need come later in construction); and it asks the window at every turn, so a window closed
// meanwhile ends it at once instead of after 5 s.
TEST(WebGlLayerConstructionTest, TheAdmissionWaitRunsGpuAnswersNotTimersAndEndsWhenTheWindowCloses) {
  auto engine = js::create_script_engine(js::page_security_origin("https://app.example/", false));
  ASSERT_TRUE(engine) << engine.error().one_line();
  ASSERT_TRUE(js::try_eval(*engine, "globalThis.__morva_byegl_status = 'pending'; globalThis.fired = false;"
                                    "setTimeout(() => { fired = true; }, 0);"
                                    "navigator.gpu.requestAdapter().then(a => { __morva_byegl_status = 'ready ' + a; });"));
  int asked = 0;
  js::set_script_stop_check([&asked] { return ++asked > 1000; });
  ASSERT_TRUE(wait_for_webgl_admission(*engine)) << "the adapter request's answer settles the status";
  EXPECT_EQ(js::eval_to_string(*engine, "__morva_byegl_status + ', timer fired ' + fired").value_or(""),
            "ready null, timer fired false");
  EXPECT_GT(asked, 0);

  ASSERT_TRUE(js::try_eval(*engine, "__morva_byegl_status = 'pending';"));
  asked = 0;
  js::set_script_stop_check([&asked] { return ++asked == 3; });
  const base::Result<void> closed = wait_for_webgl_admission(*engine);
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error().one_line(), js::kScriptStoppedText);
  EXPECT_EQ(asked, 3) << "the window was asked at every turn";
  js::set_script_stop_check([] { return false; });
  js::set_script_stop_check({});
}

}  // namespace
}  // namespace morva::scene
