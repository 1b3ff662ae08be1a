/*
 * Checks the table of servers and supplies the bearer and the error form for calls to them.
 * parse_mcp_sors stops at the first bad row and returns no partial table, so the rows it hands on
 * have four non-blank fields, a parsable endpoint and a unique id. with_renewed_session builds on
 * the other two functions, asking sor_bearer once before the first run and again after a renewal.
 */
#include "host-functions/mcp/egress.h"

#include <nlohmann/json.hpp>

#include <set>

#include "morva-base/loopback.h"
#include "morva-base/url.h"
#include "morva-base/utf8.h"

namespace morva::host {

using base::json::Json;

namespace {

// Trimming only decides whether the field is blank; the value is returned with its surrounding
// spaces.
std::expected<std::string, HostError> row_field(const Json& row, std::string_view field) {
  if (row.is_object()) {
    const auto value = row.find(field);
    if (value != row.end() && value->is_string() && !base::trim_white_space(value->get_ref<const std::string&>()).empty()) {
      return value->get<std::string>();
    }
  }
  return std::unexpected(
      HostError::invalid_argument("every mcp.sors row requires a non-empty string `" + std::string(field) + "`"));
}

}  // namespace

std::expected<std::vector<SorRow>, HostError> parse_mcp_sors(const Json& section) {
  const auto sors = section.is_object() ? section.find("sors") : section.end();
  if (!section.is_object() || sors == section.end() || !sors->is_array()) {
    return std::unexpected(HostError::invalid_argument("mcp section requires a `sors` array"));
  }
  std::vector<SorRow> rows;
  std::set<std::string> ids;
  for (const Json& element : *sors) {
    SorRow row;
    MORVA_TRY_ASSIGN(row.id, row_field(element, "id"));
    MORVA_TRY_ASSIGN(row.endpoint, row_field(element, "endpoint"));
    MORVA_TRY_ASSIGN(row.audience, row_field(element, "audience"));
    MORVA_TRY_ASSIGN(row.scope_family, row_field(element, "scopeFamily"));
    base::Result<base::Url> url = base::Url::parse(row.endpoint);
    if (!url) {
      return std::unexpected(HostError::invalid_argument("SoR '" + row.id + "' endpoint is not a valid URL: " +
                                                         url.error().one_line()));
    }
    // http to a loopback host passes, http to another host fails, and so does a scheme such as ftp
    // even on loopback.
    if (url->scheme() != "https" && !(url->scheme() == "http" && base::is_loopback_host(*url))) {
      return std::unexpected(
          HostError::invalid_argument("SoR '" + row.id + "' endpoint must use https unless its host is loopback"));
    }
    // Ids are compared exactly, so "crm" and "CRM" are two rows. This comes before the move below,
    // which empties row.
    if (!ids.insert(row.id).second) {
      return std::unexpected(HostError::invalid_argument("duplicate SoR id '" + row.id + "' in mcp.sors"));
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::expected<std::string, HostError> sor_bearer(HostSession& session, const SorRow& row, std::string_view operation) {
  // An error from the session itself is passed on as it is; a missing token becomes the login
  // message below.
  MORVA_TRY_ASSIGN(const std::optional<std::string> token, session.bearer_for_audience(row.audience));
  if (!token) {
    return std::unexpected(HostError::operation_failed(
        operation, "no KYX session token carries audience '" + row.audience + "' (SoR '" + row.id + "') — login required"));
  }
  return *token;
}

HostError mcp_host_error(std::string_view operation, const McpError& error) {
  return HostError::operation_failed(operation, error.to_string());
}

}  // namespace morva::host
