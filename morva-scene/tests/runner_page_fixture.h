// A scripted page installed in a fake runner as a finished load delivers it, with the test fonts' text provider,
// and a script evaluated in its runtime.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "morva-net/http_client.h"
#include "morva-scene/loader/page_scripts.h"
#include "morva-scene/tests/runner_fakes.h"
#include "zog-draw/text/system_text_provider.h"
#include "zog-text/testing/test_fonts.h"

namespace morva::scene::testing {

inline std::shared_ptr<zog::draw::TextProvider> test_text_provider() {
  auto provider = zog::draw::SystemTextProvider::create(zog::text::testing::TestFonts().database());
  EXPECT_TRUE(provider.has_value());
  return provider ? *provider : nullptr;
}

// A runner (content area 800 × 600) showing `html` from `url` with its script runtime; `light` is its theme.
inline std::unique_ptr<FakeRunner> runner_showing(const std::string& html, bool light = true,
                                                  const std::string& url = "https://app.test/page.html") {
  auto runner = std::make_unique<FakeRunner>(nullptr, test_text_provider(), light);
  PageLoadResult result;
  result.html = std::make_shared<const std::string>(html);
  result.scripts = load_page_scripts(*net::page_loader_client(), url, web::ParsedHtml::parse(html).document());
  runner->state->pending_web_url = url;
  EXPECT_TRUE(runner->state->page_load_sender().send(PageLoadMessage{url, std::move(result)}));
  ::testing::internal::CaptureStderr();
  runner->state->apply_page_load_result();
  const std::string log = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(runner->state->page_runtime, nullptr) << log;
  return runner;
}

// The script's result as text: "no runtime" without one, "threw" when it throws.
inline std::string eval(FakeRunner& runner, const std::string& script) {
  if (!runner.state->page_runtime) return "no runtime";
  return runner.state->page_runtime->eval_to_string(script).value_or("threw");
}

}  // namespace morva::scene::testing
