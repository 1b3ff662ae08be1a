// A method's argument text read as a described record: an object by member names or an array by position, with
// the JSON reader's own message for anything else. Include only in modules that read records (it brings in the
// JSON codec).
#pragma once

#include <expected>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host-functions/host_call.h"
#include "morva-base/json/codec.h"
#include "morva-base/utf8.h"

namespace morva::host {

// Variables added to a child's environment: an object of texts kept in key order, or null for none.
using EnvAdditions = std::optional<std::map<std::string, std::string>>;
struct EnvAdditionsCodec {
  [[nodiscard]] base::Result<void> read(const base::json::Json& value, EnvAdditions& out) const {
    if (value.is_null()) {
      out.reset();
      return {};
    }
    std::map<std::string, std::string> map;
    MORVA_TRY(base::json::read_map(value, map, [](const base::json::Json& item, std::string& slot) {
      return base::json::read_json(item, slot);
    }));
    out = std::move(map);
    return {};
  }
  [[nodiscard]] base::json::Json write(const EnvAdditions& value) const {
    if (!value) return nullptr;
    return base::json::write_map(*value, [](const std::string& item) { return base::json::write_json(item); });
  }
};

// What is wrong with a program's texts before it may start: a NUL byte in any of `texts` or of the variables'
// names and values (checked in that order), then a name that is blank.
enum class ChildTextFault { None, NulByte, BlankEnvName };
[[nodiscard]] inline ChildTextFault child_text_fault(const std::vector<std::string>& texts, const EnvAdditions& env) {
  const auto has_nul = [](std::string_view text) { return text.find('\0') != std::string_view::npos; };
  bool nul = false;
  for (const std::string& text : texts) nul = nul || has_nul(text);
  if (env) {
    for (const auto& entry : *env) nul = nul || has_nul(entry.first);
    for (const auto& entry : *env) nul = nul || has_nul(entry.second);
  }
  if (nul) return ChildTextFault::NulByte;
  if (env) {
    for (const auto& entry : *env) {
      if (base::trim_white_space(entry.first).empty()) return ChildTextFault::BlankEnvName;
    }
  }
  return ChildTextFault::None;
}

template <class T>
[[nodiscard]] std::expected<T, HostError> read_host_args(std::string_view args_text) {
  HostResult parsed = parse_host_args(args_text);
  if (!parsed) return std::unexpected(std::move(parsed.error()));
  base::Result<T> value = base::json::deserialize<T>(*parsed);
  if (!value) return std::unexpected(HostError::invalid_argument(value.error().message()));
  return std::move(*value);
}

}  // namespace morva::host
