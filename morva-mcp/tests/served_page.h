// A page served to agents (agent_page.h) from a file of its own. `request` sends one line to the MCP server.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>
#include <unistd.h>

#include "agent_page.h"
#include "morva-base/url.h"
#include "morva-mcp/dispatcher.h"
#include "morva-scene/page/agent/agent_host.h"

namespace morva::mcp::testing {

class ServedPage {
 public:
  explicit ServedPage(std::string_view html, AgentGrants grants = {}) {
    static std::atomic<int> counter{0};
    folder_ = std::filesystem::temp_directory_path() /
              ("morva-mcp-page-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::create_directories(folder_);
    const std::filesystem::path file = folder_ / "index.html";
    std::ofstream(file) << html;
    ::testing::internal::CaptureStderr();
    base::Result<scene::HeadlessPage> built = build_agent_page(file, grants);
    if (built) page_.emplace(std::move(*built));
    (void)::testing::internal::GetCapturedStderr();
    if (!built) ADD_FAILURE() << built.error().one_line();
  }
  ~ServedPage() {
    page_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
  ServedPage(const ServedPage&) = delete;
  ServedPage& operator=(const ServedPage&) = delete;

  scene::WebPageRuntime& runtime() { return *page_->runtime; }

  // The server's answer line, or "<none>".
  std::string request(std::string_view line) {
    return handle_mcp_request_text(runtime(), line).value_or("<none>");
  }
  // A tools/call of `tool` with the arguments' JSON text, id 1.
  std::string call(std::string_view tool, std::string_view arguments = "{}") {
    return request(R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":")" + std::string(tool) +
                   R"(","arguments":)" + std::string(arguments) + "}}");
  }
  // The completion value of a page script as text, or "error: " and the engine's text.
  std::string js(const std::string& source) {
    base::Result<std::string> value = runtime().eval_to_text(source);
    return value ? *value : "error: " + value.error().one_line();
  }
  // The node id of the element whose id attribute is `html_id`, as decimal text.
  std::string node(const std::string& html_id) {
    const auto document = page_->documents.document.borrow();
    const auto found = document->id_index.find(html_id);
    if (found == document->id_index.end()) {
      ADD_FAILURE() << "no element #" << html_id;
      return "0";
    }
    return std::to_string(found->second);
  }

 private:
  std::filesystem::path folder_;
  std::optional<scene::HeadlessPage> page_;
};

// The result member of a successful tools/call answer with id 1.
inline std::string result_line(std::string_view result) {
  return R"({"jsonrpc":"2.0","id":1,"result":)" + std::string(result) + "}";
}
// A tools/call answer carrying the tool's object output (compact JSON text) as text and structured content.
inline std::string output_line(std::string_view output_json) {
  return result_line(R"({"content":[{"type":"text","text":)" + scene::json_quote(output_json) +
                     R"(}],"structuredContent":)" + std::string(output_json) + R"(,"isError":false})");
}
// A tools/call answer carrying a failed tool result.
inline std::string failure_line(std::string_view message, std::string_view code) {
  return result_line(R"({"content":[{"type":"text","text":")" + std::string(message) +
                     R"("}],"isError":true,"_meta":{"com.vantrel/invokeCode":")" + std::string(code) + R"("}})");
}

}  // namespace morva::mcp::testing
