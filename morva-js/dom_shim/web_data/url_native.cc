// The URL class's native: parsing, resolving and the component setters of the URL Standard through the code base's
// URL parser, in one JSON exchange per call.
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "morva-base/json/json.h"
#include "morva-base/json/pretty_writer.h"
#include "morva-base/json/text.h"
#include "morva-base/url.h"
#include "morva-js/dom_shim/web_data/web_data_natives.h"
#include "morva-js/engine/v8/native.h"

namespace morva::js {

namespace {

using base::Url;
using base::json::Json;

std::optional<std::string> text_member(const Json& request, const char* key) {
  if (!request.is_object()) return std::nullopt;
  const auto found = request.find(key);
  if (found == request.end() || !found->is_string()) return std::nullopt;
  return found->get<std::string>();
}

// An app's own scheme with nothing after its colon ("my.app:") has an empty opaque path, against which no path
// resolves; read as "my.app:/" it serves as the base of absolute paths.
std::optional<Url> base_for(const std::optional<std::string>& base_text, std::string_view input) {
  if (!base_text) return std::nullopt;
  base::Result<Url> base = Url::parse(*base_text);
  if (!base) return std::nullopt;
  const bool bare_custom_scheme = base->has_opaque_path() && base->pathname().empty() &&
                                  base->scheme().find('.') != std::string::npos && input.starts_with('/');
  if (!bare_custom_scheme) return std::move(*base);
  base::Result<Url> rooted = Url::parse(*base_text + "/");
  if (!rooted) return std::nullopt;
  return std::move(*rooted);
}

void apply_setter(Url& url, std::string_view field, std::string_view value) {
  if (field == "protocol")
    url.set_protocol(value);
  else if (field == "host")
    url.set_host(value);
  else if (field == "hostname")
    url.set_hostname(value);
  else if (field == "port")
    url.set_port(value);
  else if (field == "pathname")
    url.set_pathname(value);
  else if (field == "search")
    url.set_search(value);
  else if (field == "hash")
    url.set_hash(value);
  else if (field == "username")
    url.set_username(value);
  else if (field == "password")
    url.set_password(value);
}

}  // namespace

std::string url_native_answer(std::string_view request_json) {
  // Text that is not JSON is a request without members.
  const Json request = base::json::parse_json_text(request_json).value_or(Json::object());
  const std::string input = text_member(request, "url").value_or("");
  const std::optional<Url> base = base_for(text_member(request, "base"), input);
  base::Result<Url> url = Url::parse(input, base ? &*base : nullptr);
  if (!url) return "null";
  const std::optional<std::string> field = text_member(request, "field");
  const std::optional<std::string> value = text_member(request, "value");
  if (field && value) apply_setter(*url, *field, *value);

  // A fixed record: written out directly, without a JSON value.
  std::string answer;
  answer.reserve(url->href().size() * 3 + 160);
  const std::pair<const char*, std::string> parts[] = {
      {"href", url->href()},         {"origin", url->origin().serialize()},
      {"protocol", url->protocol()}, {"host", url->host()},
      {"hostname", url->hostname()}, {"port", url->port()},
      {"pathname", url->pathname()}, {"search", url->search()},
      {"hash", url->hash()},         {"username", url->username()},
      {"password", url->password()},
  };
  for (const auto& [key, text] : parts) {
    answer += answer.empty() ? "{\"" : ",\"";
    answer += key;
    answer += "\":";
    base::json::append_json_string(answer, text);
  }
  answer += '}';
  return answer;
}

base::Result<void> register_url_native(EngineRealm& realm) {
  return register_global_fn(realm, "__morva_url", [](const NativeArgs& args) -> base::Result<ScriptValue> {
    return ScriptValue::string(url_native_answer(native_arg_string(args, 0)));
  });
}

}  // namespace morva::js
