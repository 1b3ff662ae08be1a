/*
 * Serves an app's host.mcp calls. install_mcp_slot runs first and leaves in the context either a
 * ready McpAppState or the text saying why there is none; run_mcp_method works on that state. Tool
 * calls and resource calls take the user's session, then the arguments, then the server's row, and
 * go out through with_renewed_session. Sors, CatalogRevision and TakeResourceUpdates answer from
 * the state alone and need no user session.
 */
#include "host-functions/mcp/module.h"

#include <nlohmann/json.hpp>

#include "host-functions/mcp/catalog.h"

namespace morva::host {

using base::json::Json;

namespace {

// These names go into the errors as the operation; kToolsCall also names the method in
// ConfirmationRequired.
constexpr std::string_view kToolsList = "host.mcp.toolsList";
constexpr std::string_view kToolsCall = "host.mcp.toolsCall";
constexpr std::string_view kResourceRead = "host.mcp.resourceRead";
constexpr std::string_view kResourceSubscribe = "host.mcp.resourceSubscribe";
constexpr std::string_view kMissingSection =
    "host.mcp requires an `mcp` section ({ sors: [{ id, endpoint, audience, scopeFamily }] }) in zuno-package.json";

using HostExpectedJson = std::expected<Json, HostError>;

// The user's session, through which every bearer is chosen.
std::expected<HostSession*, HostError> auth_session(const HostCallContext& context) {
  // The pointer is borrowed: context.session keeps ownership, so it must not be kept beyond the
  // call.
  if (context.session) return context.session.get();
  const std::string reason = context.auth.unavailable.value_or("host.auth is not available in this build");
  return std::unexpected(
      HostError::operation_failed("host.mcp", "host.mcp needs the host.auth session for its KYX bearer (" + reason + ")"));
}

Json sor_description(const SorRow& row) {
  Json described = Json::object();
  described["id"] = row.id;
  described["endpoint"] = row.endpoint;
  described["audience"] = row.audience;
  described["scopeFamily"] = row.scope_family;
  return described;
}

// What a resource call needs once its arguments are checked. session is borrowed from the context
// and is not null when resource_args has filled it in.
struct ResourceArgs {
  SorRow row;
  std::string uri;
  HostSession* session = nullptr;
};

// The order decides which error the app sees: without a user session that is reported first, even
// if sorId or uri is wrong too.
std::expected<ResourceArgs, HostError> resource_args(const HostCallContext& context, McpAppState& state,
                                                     const Json& args) {
  MORVA_TRY_ASSIGN(HostSession* const session, auth_session(context));
  MORVA_TRY_ASSIGN(const std::string sor_id, string_field(args, "sorId"));
  MORVA_TRY_ASSIGN(std::string uri, string_field(args, "uri"));
  MORVA_TRY_ASSIGN(SorRow row, resolve_sor(state, sor_id));
  return ResourceArgs{std::move(row), std::move(uri), session};
}

// Reading and subscribing differ only in the function passed as run. with_renewed_session may call
// the lambda twice, so it passes uri by reference and moves nothing out of call.
HostResult resource_call(McpAppState& state, const ResourceArgs& call, std::string_view operation,
                         McpResult<Json> (*run)(McpClient&, const std::string&, const Bearer&)) {
  // This shared_ptr keeps the client alive for the whole blocking call.
  const std::shared_ptr<McpClient> client = egress_client(state, call.row);
  return with_renewed_session<Json>(*client, *call.session, call.row, operation,
                                    [&](McpClient& target, const Bearer& bearer) { return run(target, call.uri, bearer); });
}

HostResult tools_call(const HostCallContext& context, McpAppState& state, const Json& args) {
  // Read first: neither can fail. A non-object is sent as {}, since tools/call takes an object.
  const auto given = args.is_object() ? args.find("arguments") : args.end();
  Json arguments = given != args.end() && given->is_object() ? *given : Json::object();
  const auto flag = args.is_object() ? args.find("confirmed") : args.end();
  // Only the JSON value true confirms; the string "true" and the number 1 count as unconfirmed.
  const bool confirmed = flag != args.end() && flag->is_boolean() && flag->get<bool>();
  MORVA_TRY_ASSIGN(HostSession* const session, auth_session(context));
  MORVA_TRY_ASSIGN(const std::string sor_id, string_field(args, "sorId"));
  MORVA_TRY_ASSIGN(const std::string name, string_field(args, "name"));
  MORVA_TRY_ASSIGN(const SorRow row, resolve_sor(state, sor_id));
  ConfirmationNeed need = tool_requires_confirmation(state, row.id, name);
  if (need == ConfirmationNeed::Unknown) {
    // The returned list is not used here. The call is made for what it leaves in state, which the
    // second lookup reads; if it fails, its error ends the tool call.
    MORVA_TRY(list_sor_tools(state, *session, row, kToolsCall));
    need = tool_requires_confirmation(state, row.id, name);
    // Still unknown after a listing, so the name is refused and no tools/call is sent.
    if (need == ConfirmationNeed::Unknown) {
      return std::unexpected(HostError::invalid_argument("SoR '" + row.id + "' serves no tool named '" + name + "'"));
    }
  }
  // The app asks the user and calls again with `confirmed`; nothing reaches the server before.
  if (need == ConfirmationNeed::Yes && !confirmed) {
    // Carries the method and the tool's name, so that the app can say what it asks the user to
    // confirm.
    return std::unexpected(HostError::ConfirmationRequired{kToolsCall, name});
  }
  const std::shared_ptr<McpClient> client = egress_client(state, row);
  MORVA_TRY_ASSIGN(ToolCallResult result,
                   with_renewed_session<ToolCallResult>(*client, *session, row, kToolsCall,
                                                        [&](McpClient& target, const Bearer& bearer) {
                                                          // arguments is passed as a copy, because after a 401
                                                          // the lambda runs again and needs it unchanged.
                                                          return mcp_tools_call(target, name, arguments, bearer);
                                                        }));
  // The app gets the result object as the server sent it. A result with isError true also arrives
  // this way, not as a HostError.
  return std::move(result.result);
}

}  // namespace

// Sets either mcp.unavailable or mcp.state, never both in one run.
void install_mcp_slot(HostCallContext& context, std::string_view page_url) {
  if (!context.profile->mcp) {
    context.mcp.unavailable = std::string(kMissingSection);
    return;
  }
  std::expected<std::vector<SorRow>, HostError> rows = parse_mcp_sors(*context.profile->mcp);
  // One bad row makes the whole section unavailable, since parse_mcp_sors returns no partial
  // table.
  if (!rows) {
    context.mcp.unavailable = "host.mcp: " + rows.error().to_string();
    return;
  }
  // The egress rule is derived once from the page's URL and stored with the rows.
  context.mcp.state =
      std::make_shared<McpAppState>(std::move(*rows), McpEgressRule{net::document_address_space(page_url)});
}

HostResult run_mcp_method(HostCallContext& context, McpMethod method, const Json& args) {
  // Requires a context in which install_mcp_slot has set the state; one that carries only the
  // unavailable text must be turned away before this call.
  McpAppState& state = *context.mcp.state;
  switch (method) {
    case McpMethod::Sors: {
      Json described = Json::array();
      for (const SorRow& row : state.sors) described.push_back(sor_description(row));
      return described;
    }
    case McpMethod::Catalog: {
      MORVA_TRY_ASSIGN(HostSession* const session, auth_session(context));
      return build_catalog(state, *session);
    }
    case McpMethod::CatalogRevision:
      // Reads an atomic counter without any network traffic, so an app can ask often and fetch the
      // catalog again when the number has changed.
      return Json(state.signals->revision());
    case McpMethod::ToolsList: {
      MORVA_TRY_ASSIGN(HostSession* const session, auth_session(context));
      MORVA_TRY_ASSIGN(const std::string sor_id, string_field(args, "sorId"));
      MORVA_TRY_ASSIGN(const SorRow row, resolve_sor(state, sor_id));
      MORVA_TRY_ASSIGN(std::vector<Json> tools, list_sor_tools(state, *session, row, kToolsList));
      return Json(std::move(tools));
    }
    case McpMethod::ResourceRead: {
      MORVA_TRY_ASSIGN(const ResourceArgs call, resource_args(context, state, args));
      return resource_call(state, call, kResourceRead, mcp_resources_read);
    }
    case McpMethod::ResourceSubscribe: {
      MORVA_TRY_ASSIGN(const ResourceArgs call, resource_args(context, state, args));
      // A refused subscription returns here, so it does not reach ensure_listener.
      MORVA_TRY_ASSIGN(Json result, resource_call(state, call, kResourceSubscribe, mcp_resources_subscribe));
      // The server's change announcements arrive on its listening stream.
      ensure_listener(state, *call.session, call.row);
      return result;
    }
    case McpMethod::TakeResourceUpdates: {
      Json claims = Json::array();
      // Taking empties the queue: claims handed over here are not given again, and a second call
      // returns [] until new ones arrive.
      for (const ResourceClaim& claim : state.signals->take_resource_updates()) {
        Json entry = Json::object();
        entry["sorId"] = claim.sor_id;
        entry["uri"] = claim.uri;
        claims.push_back(std::move(entry));
      }
      return claims;
    }
    case McpMethod::ToolsCall:
      return tools_call(context, state, args);
  }
  // Each case above returns, so only a value without a case gets here.
  return std::unexpected(HostError::invalid_argument("unknown host.mcp method"));
}

}  // namespace morva::host
