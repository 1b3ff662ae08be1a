/*
 * Turns a TokenSet into JSON text and back. Both directions rest on the one field list in
 * describe, so a change there alters what is written and what is accepted together.
 */
#include "host-functions/custody/token_set.h"

#include "morva-base/json/codec.h"
#include "morva-base/json/text.h"

namespace morva::host {

namespace {

// `id_claims` is kept as whatever JSON it was.
struct AnyJson {
  // Never fails: the value is copied unchecked, so an array or a string passes as readily as an
  // object.
  [[nodiscard]] base::Result<void> read(const base::json::Json& value, base::json::Json& out) const {
    out = value;
    return {};
  }
  [[nodiscard]] base::json::Json write(const base::json::Json& value) const { return value; }
};

}  // namespace

constexpr auto describe(std::type_identity<TokenSet>) {
  using base::Presence;
  return base::record<TokenSet>("TokenSet", base::field("access_token", &TokenSet::access_token),
                                base::field("refresh_token", &TokenSet::refresh_token, Presence::Optional),
                                base::field("id_claims", &TokenSet::id_claims, Presence::Required, AnyJson{}),
                                base::field("audiences", &TokenSet::audiences),
                                base::field("expires_at_unix", &TokenSet::expires_at_unix, Presence::Optional));
}

std::string token_set_text(const TokenSet& set) { return base::json::to_text(base::json::serialize(set)); }

base::Result<TokenSet> read_token_set(std::string_view text) {
  // Repeated keys are kept through parsing so that a key given twice can still be noticed and
  // refused, rather than one of its values silently winning.
  MORVA_TRY_ASSIGN(const base::json::Json json, base::json::parse_json_text(text, base::json::RepeatedKeys::Keep));
  return base::json::deserialize<TokenSet>(json);
}

}  // namespace morva::host
