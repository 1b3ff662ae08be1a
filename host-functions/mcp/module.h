// host.mcp: the app's MCP servers, as its scripts reach them. Every method runs on the page's script thread and
// returns when its exchanges are done. Capability "host.mcp".
#pragma once

#include <array>
#include <memory>
#include <string_view>

#include "host-functions/host_call.h"

namespace morva::host {

inline constexpr std::array<std::string_view, 8> kMcpMethods = {
    "sors",         "catalog",           "catalogRevision",     "toolsList",
    "resourceRead", "resourceSubscribe", "takeResourceUpdates", "toolsCall"};
enum class McpMethod {
  Sors,
  Catalog,
  CatalogRevision,
  ToolsList,
  ResourceRead,
  ResourceSubscribe,
  TakeResourceUpdates,
  ToolsCall
};

// The page's MCP slot from the app's `mcp` section (null when the manifest has none), or the text every method
// fails with instead. Requests obey the fetch guard for the page's own document URL.
void install_mcp_slot(HostCallContext& context, std::string_view page_url);

[[nodiscard]] HostResult run_mcp_method(HostCallContext& context, McpMethod method, const base::json::Json& args);

}  // namespace morva::host
