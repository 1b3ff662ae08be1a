// A runner over the fakes showing a scripted page, installed as a finished load delivers it, with a real text
// provider, and the page's scripts evaluated from the test.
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

inline constexpr const char* kRunnerPageUrl = "https://app.test/page.html";

inline std::shared_ptr<zog::draw::TextProvider> test_text_provider() {
  auto provider = zog::draw::SystemTextProvider::create(zog::text::testing::TestFonts().database());
  EXPECT_TRUE(provider.has_value());
  return provider ? *provider : nullptr;
}

// A runner (content area 800 × 600) showing `html` with its script runtime; `prepare` runs on the runner before
// the page is installed.
template <class Prepare>
std::unique_ptr<FakeRunner> runner_showing_at(const std::string& url, const std::string& html, bool light,
                                              Prepare prepare) {
  auto runner = std::make_unique<FakeRunner>(nullptr, test_text_provider(), light);
  prepare(*runner);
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

template <class Prepare>
std::unique_ptr<FakeRunner> runner_showing(const std::string& html, bool light, Prepare prepare) {
  return runner_showing_at(kRunnerPageUrl, html, light, prepare);
}

inline std::unique_ptr<FakeRunner> runner_showing(const std::string& html, bool light = true) {
  return runner_showing(html, light, [](FakeRunner&) {});
}

inline std::string eval(FakeRunner& runner, const std::string& script) {
  if (!runner.state->page_runtime) return "no runtime";
  return runner.state->page_runtime->eval_to_string(script).value_or("threw");
}

}  // namespace morva::scene::testing
