/*
 * Reads a page's profile metas and answers with a profile, none, or a refusal text. One walk
 * collects the content values, then the first value of the babylon-webgpu family decides.
 */
#include "morva-scene/page/runtime/runtime_profile.h"

#include "morva-scene/loader/html_walk.h"

namespace morva::scene {

namespace {

constexpr std::string_view kProfileFamily = "babylon-webgpu";

std::string profile_message() {
  return "MORVA-BWG-RUNTIME-PROFILE: select exactly one meta morva-runtime-profile=\"" +
         std::string(kBabylonWebgpuProfile) + "\"; other profile versions are unqualified";
}

}  // namespace

std::vector<std::string> meta_content_values(const web::ParsedNode& document) {
  std::vector<std::string> values;
  for_each_element(document, [&](const web::ParsedNode& element) {
    if (element.local_name() != "meta" || element.find_attribute("name") != "morva-runtime-profile") return;
    if (const std::optional<std::string_view> content = element.find_attribute("content")) {
      values.emplace_back(*content);
    }
  });
  return values;
}

RuntimeProfileResult babylon_runtime_profile(const web::ParsedHtml* html) {
  if (html == nullptr) return RuntimeProfile::None;
  const std::vector<std::string> values = meta_content_values(html->document());
  for (const std::string& value : values) {
    if (!value.starts_with(kProfileFamily)) continue;
    // Every collected value counts here, so the qualified one given twice, or beside an unrelated
    // one, is refused, and so is a lone "babylon-webgpu-9.19.0". Several values without any of the
    // family end in None below.
    if (values.size() > 1 || value != kBabylonWebgpuProfile) return profile_message();
    return RuntimeProfile::BabylonWebgpu;
  }
  return RuntimeProfile::None;
}

}  // namespace morva::scene
