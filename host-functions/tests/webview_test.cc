// host.webview: what each method queues for the window runner, and the results it hands back.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "host-functions/dispatch.h"
#include "host-functions/tests/host_test_support.h"
#include "morva-scene/page/services/web_view_commands.h"

namespace morva::host {
namespace {

using testing::error_of;

using base::json::Json;

TEST(WebViewModuleTest, MethodsQueueTheirCommandsWithoutACapability) {
  HostCallContext context;  // nothing granted
  (void)scene::take_web_view_commands();
  auto call = [&](std::string_view method, std::string_view args) {
    return dispatch_host_method(context, "webview", method, args);
  };
  EXPECT_EQ(error_of(call("open", R"({"url":"   "})")), "host.webview.open requires a non-empty url");
  // A url of the wrong type gets the same answer as a blank one.
  EXPECT_EQ(error_of(call("open", R"({"url":5})")), "host.webview.open requires a non-empty url");
  EXPECT_EQ(error_of(call("openHtml", R"({"html":""})")), "host.webview.openHtml requires non-empty html");
  // Broken JSON gets the argument parser's own error, not the message about the url.
  EXPECT_EQ(error_of(call("open", "{")), error_of(parse_host_args("{")));
  // None of the refused calls may leave a command behind for the window runner.
  EXPECT_TRUE(scene::take_web_view_commands().empty());

  // The url loses its outer spaces before it is queued. The html below does not: it only has to be
  // non-empty, so a single space passes and is kept.
  EXPECT_EQ(call("open", R"({"url":" https://a.test/x "})"), Json(true));
  EXPECT_EQ(call("openHtml", R"({"html":" "})"), Json(true));
  // The text is not JSON and the call still succeeds, so close does not parse its arguments.
  EXPECT_EQ(call("close", "ignored"), Json(true));
  EXPECT_EQ(call("back", "{}"), Json(true));
  // Commands come out in the order of the calls.
  EXPECT_EQ(scene::take_web_view_commands(),
            (std::vector<scene::WebViewCommand>{scene::WebViewOpen{"https://a.test/x"}, scene::WebViewOpenHtml{" "},
                                                scene::WebViewClose{}, scene::WebViewBack{}}));
}

TEST(WebViewModuleTest, OnlyResultsThatParseAreHandedBack) {
  HostCallContext context;
  EXPECT_EQ(dispatch_host_method(context, "webview", "takeResult", "{}"), Json::array());
  scene::push_web_view_result(R"({"done":true})");
  scene::push_web_view_result("not json");
  // A bare number is valid JSON and is handed back; the text that does not parse is dropped
  // without an error.
  scene::push_web_view_result("2");
  EXPECT_EQ(dispatch_host_method(context, "webview", "takeResult", "{}"), Json::parse(R"([{"done":true},2])"));
  // The first take emptied the queue.
  EXPECT_EQ(dispatch_host_method(context, "webview", "takeResult", "{}"), Json::array());
}

}  // namespace
}  // namespace morva::host
