// The runtime profile a page's HTML selects, over the cases that decide it, and the construction that refuses a
// page whose selection is wrong.
#include <gtest/gtest.h>

#include <string>
#include <variant>

#include "morva-scene/page/runtime/page_runtime_construction.h"
#include "morva-scene/page/runtime/runtime_profile.h"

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

}  // namespace
}  // namespace morva::scene
