/*
 * Parses host.webview calls and pushes each as a command to the scene's web view queue, or drains
 * the results waiting there. Only the two open methods read the argument text. A command answers
 * true once it is pushed, which does not say that the view has acted on it.
 */
#include "host-functions/modules/webview/webview.h"

#include <nlohmann/json.hpp>

#include "morva-base/env.h"
#include "morva-base/json/text.h"
#include "morva-scene/page/services/web_view_commands.h"

namespace morva::host {

namespace {

using base::json::Json;

// Empty when the arguments are no object, or the member is missing or no string, so callers need
// only one check.
std::string text_member(const Json& args, std::string_view name) {
  if (!args.is_object()) return {};
  auto it = args.find(name);
  return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

HostResult run_webview_method(WebViewMethod method, std::string_view args_text) {
  switch (method) {
    case WebViewMethod::Open:
    case WebViewMethod::OpenHtml: {
      HostResult args = parse_host_args(args_text);
      if (!args) return args;
      if (method == WebViewMethod::Open) {
        // Trimmed before the check, so a url of blanks is refused as empty.
        const std::string url(base::trim_ascii(text_member(*args, "url")));
        if (url.empty()) return std::unexpected(HostError::invalid_argument("host.webview.open requires a non-empty url"));
        scene::push_web_view_command(scene::WebViewOpen{url});
      } else {
        std::string html = text_member(*args, "html");
        if (html.empty()) {
          return std::unexpected(HostError::invalid_argument("host.webview.openHtml requires non-empty html"));
        }
        scene::push_web_view_command(scene::WebViewOpenHtml{std::move(html)});
      }
      return Json(true);
    }
    case WebViewMethod::Close:
      scene::push_web_view_command(scene::WebViewClose{});
      return Json(true);
    case WebViewMethod::Back:
      scene::push_web_view_command(scene::WebViewBack{});
      return Json(true);
    case WebViewMethod::TakeResult: {
      Json results = Json::array();
      for (const std::string& text : scene::take_web_view_results()) {
        // A result that is not valid JSON is dropped, so the array can be shorter than the list
        // taken.
        base::Result<Json> parsed = base::json::parse_json_text(text);
        if (parsed) results.push_back(std::move(*parsed));
      }
      return results;
    }
  }
  return Json(true);
}

}  // namespace morva::host
