/*
 * Decodes ID tokens and checks them against the issuer's keys and the app's expectations.
 * `verify_id_token` decodes the claims, has `check_signature` find a key in the JWKS that verifies
 * the token, and only then judges issuer, audience and expiry. Keys are rebuilt from their JWK
 * members through OpenSSL for each check. `decode_id_token_claims` can be called alone, but then
 * it proves nothing about who issued the token.
 */
#include "host-functions/auth/oidc/id_token.h"

#include <nlohmann/json.hpp>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/ecdsa.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include <memory>
#include <optional>

#include "morva-base/base64url.h"
#include "morva-base/json/text.h"

namespace morva::host {

namespace {

using base::json::Json;

constexpr std::string_view kClaims = "host.auth.claims";
constexpr std::string_view kExchange = "host.auth.exchange";

HostError exchange_failed(std::string message) { return HostError::operation_failed(kExchange, std::move(message)); }

struct Segments {
  std::string_view header, payload, signature;
};

// Exactly two dots are needed: "a.b" and "a.b.c.d" are both refused. The segments may be empty,
// and they are views into `token`, which must outlive them.
std::optional<Segments> split_jwt(std::string_view token) {
  const std::size_t first = token.find('.');
  if (first == std::string_view::npos) return std::nullopt;
  const std::size_t second = token.find('.', first + 1);
  if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos) return std::nullopt;
  return Segments{token.substr(0, first), token.substr(first + 1, second - first - 1), token.substr(second + 1)};
}

std::string as_text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

struct PkeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Pkey = std::unique_ptr<EVP_PKEY, PkeyFree>;

std::optional<std::vector<std::uint8_t>> member_bytes(const Json& jwk, const char* name) {
  auto it = jwk.find(name);
  if (it == jwk.end() || !it->is_string()) return std::nullopt;
  return base::decode_base64url(it->get<std::string>());
}

// Returns null when a step fails, since `key` is then never set. The parameters and the context
// are freed on every path, and both free functions accept null; `build` stays with the caller.
Pkey key_from_params(const char* type, OSSL_PARAM_BLD* build) {
  OSSL_PARAM* params = OSSL_PARAM_BLD_to_param(build);
  EVP_PKEY_CTX* context = EVP_PKEY_CTX_new_from_name(nullptr, type, nullptr);
  EVP_PKEY* key = nullptr;
  if (params && context && EVP_PKEY_fromdata_init(context) == 1) {
    (void)EVP_PKEY_fromdata(context, &key, EVP_PKEY_PUBLIC_KEY, params);
  }
  EVP_PKEY_CTX_free(context);
  OSSL_PARAM_free(params);
  return Pkey(key);
}

// An RSA key from its modulus and exponent, or a P-256 key from its coordinates.
Pkey public_key(const Json& jwk, std::string_view alg) {
  std::unique_ptr<OSSL_PARAM_BLD, decltype(&OSSL_PARAM_BLD_free)> build(OSSL_PARAM_BLD_new(), OSSL_PARAM_BLD_free);
  if (!build) return nullptr;
  const std::string kty = jwk.value("kty", std::string());
  // The token's algorithm and the key's type must agree, so an RSA key is never tried on an ES256
  // token. Any other pairing ends in null, which the caller treats as a key that cannot be used.
  if (alg == "RS256" && kty == "RSA") {
    const auto n = member_bytes(jwk, "n");
    const auto e = member_bytes(jwk, "e");
    if (!n || !e) return nullptr;
    std::unique_ptr<BIGNUM, decltype(&BN_free)> bn_n(BN_bin2bn(n->data(), static_cast<int>(n->size()), nullptr), BN_free);
    std::unique_ptr<BIGNUM, decltype(&BN_free)> bn_e(BN_bin2bn(e->data(), static_cast<int>(e->size()), nullptr), BN_free);
    // The builder keeps pointers to the numbers and copies them only when the parameters are made,
    // so `bn_n` and `bn_e` must stay alive until `key_from_params` has run.
    if (!bn_n || !bn_e || OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_N, bn_n.get()) != 1 ||
        OSSL_PARAM_BLD_push_BN(build.get(), OSSL_PKEY_PARAM_RSA_E, bn_e.get()) != 1) {
      return nullptr;
    }
    return key_from_params("RSA", build.get());
  }
  if (alg == "ES256" && kty == "EC" && jwk.value("crv", std::string()) == "P-256") {
    const auto x = member_bytes(jwk, "x");
    const auto y = member_bytes(jwk, "y");
    // Coordinates have a fixed width of 32 bytes. A shorter one would shift the bytes behind it in
    // the joined point.
    if (!x || !y || x->size() != 32 || y->size() != 32) return nullptr;
    // OpenSSL takes the public point in its uncompressed form: the marker 0x04, then x, then y, 1
    // + 32 + 32 = 65 bytes.
    std::vector<std::uint8_t> point{0x04};
    point.insert(point.end(), x->begin(), x->end());
    point.insert(point.end(), y->begin(), y->end());
    if (OSSL_PARAM_BLD_push_utf8_string(build.get(), OSSL_PKEY_PARAM_GROUP_NAME, "prime256v1", 0) != 1 ||
        OSSL_PARAM_BLD_push_octet_string(build.get(), OSSL_PKEY_PARAM_PUB_KEY, point.data(), point.size()) != 1) {
      return nullptr;
    }
    return key_from_params("EC", build.get());
  }
  return nullptr;
}

// JWS carries an ECDSA signature as r and s of 32 bytes each; OpenSSL verifies the DER form.
std::optional<std::vector<std::uint8_t>> ecdsa_der(const std::vector<std::uint8_t>& raw) {
  if (raw.size() != 64) return std::nullopt;
  ECDSA_SIG* sig = ECDSA_SIG_new();
  BIGNUM* r = BN_bin2bn(raw.data(), 32, nullptr);
  BIGNUM* s = BN_bin2bn(raw.data() + 32, 32, nullptr);
  // On success `ECDSA_SIG_set0` takes over r and s, and freeing `sig` later frees them too. On
  // failure they still belong to this function, hence the separate frees, which accept null.
  if (!sig || !r || !s || ECDSA_SIG_set0(sig, r, s) != 1) {
    BN_free(r);
    BN_free(s);
    ECDSA_SIG_free(sig);
    return std::nullopt;
  }
  // With a null pointer passed in, `i2d_ECDSA_SIG` allocates the buffer itself, so it has to be
  // released with `OPENSSL_free` after the copy.
  unsigned char* der = nullptr;
  const int length = i2d_ECDSA_SIG(sig, &der);
  ECDSA_SIG_free(sig);
  if (length <= 0) return std::nullopt;
  std::vector<std::uint8_t> out(der, der + length);
  OPENSSL_free(der);
  return out;
}

bool signature_verifies(EVP_PKEY* key, std::string_view alg, std::string_view signed_part,
                        const std::vector<std::uint8_t>& signature) {
  std::vector<std::uint8_t> wire = signature;
  if (alg == "ES256") {
    std::optional<std::vector<std::uint8_t>> der = ecdsa_der(signature);
    if (!der) return false;
    wire = std::move(*der);
  }
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  // `EVP_DigestVerify` gives 1 for a match, 0 for a mismatch and possibly a negative value for
  // other errors, so only a comparison with 1 is right. A failed allocation of the context also
  // ends in false.
  const bool ok = context && EVP_DigestVerifyInit(context, nullptr, EVP_sha256(), nullptr, key) == 1 &&
                  EVP_DigestVerify(context, wire.data(), wire.size(),
                                   reinterpret_cast<const unsigned char*>(signed_part.data()), signed_part.size()) == 1;
  EVP_MD_CTX_free(context);
  return ok;
}

// Whether some key of the set, of the token's `kid` when it names one, verifies the signature; none when no key
// of the set could be tried at all.
std::optional<bool> verify_with(const Json& jwks, const std::optional<std::string>& kid, std::string_view alg,
                                std::string_view signed_part, const std::vector<std::uint8_t>& signature) {
  // Three outcomes matter to the caller: true for a match, false when a usable key was tried and
  // failed, unset when no key fitted. A set with only key "a" and a token naming "b" leaves it
  // unset, and that is what triggers the second fetch.
  std::optional<bool> verdict;
  if (!jwks.is_object() || !jwks.contains("keys") || !jwks["keys"].is_array()) return verdict;
  for (const Json& jwk : jwks["keys"]) {
    if (!jwk.is_object()) continue;
    // A token without a `kid` has every key of the set considered. With one, a key that carries no
    // `kid` reads as "" and is passed over unless the token's own is empty.
    if (kid && jwk.value("kid", std::string()) != *kid) continue;
    Pkey key = public_key(jwk, alg);
    if (!key) continue;
    if (signature_verifies(key.get(), alg, signed_part, signature)) return true;
    verdict = false;
  }
  return verdict;
}

std::expected<void, HostError> check_signature(const Segments& parts, const JwksSource& keys) {
  std::optional<std::vector<std::uint8_t>> header_bytes = base::decode_base64url(parts.header);
  base::Result<Json> header =
      header_bytes ? base::json::parse_json_text(as_text(*header_bytes)) : base::fail("not base64url");
  if (!header || !header->is_object()) return std::unexpected(exchange_failed("id_token header is not a JSON object"));
  const std::string alg = header->contains("alg") && (*header)["alg"].is_string() ? (*header)["alg"].get<std::string>() : "";
  // The algorithm comes from the token itself, so it is held to these two before a key is fetched.
  // "none" and "HS256" stop here.
  if (alg != "RS256" && alg != "ES256") {
    return std::unexpected(exchange_failed("id_token uses an unsupported signing algorithm '" + alg + "'"));
  }
  std::optional<std::string> kid;
  if (header->contains("kid") && (*header)["kid"].is_string()) kid = (*header)["kid"].get<std::string>();
  const std::optional<std::vector<std::uint8_t>> signature = base::decode_base64url(parts.signature);
  // A JWS signature covers the encoded text as received, not the decoded JSON, so the two segments
  // are joined again unchanged.
  const std::string signed_part =
      std::string(parts.header) + "." + std::string(parts.payload);
  const auto refused = [] { return exchange_failed("id_token signature does not verify against the issuer's keys"); };
  if (!signature) return std::unexpected(refused());
  std::expected<Json, HostError> jwks = keys(false);
  if (!jwks) return std::unexpected(std::move(jwks.error()));
  std::optional<bool> verdict = verify_with(*jwks, kid, alg, signed_part, *signature);
  // A key the cached set does not know may have been rotated in: ask once more.
  if (!verdict) {
    jwks = keys(true);
    if (!jwks) return std::unexpected(std::move(jwks.error()));
    verdict = verify_with(*jwks, kid, alg, signed_part, *signature);
  }
  // A verdict of false from the first set is final and asks for no second fetch. One that is still
  // unset after the second set is refused as well.
  if (!verdict || !*verdict) return std::unexpected(refused());
  return {};
}

}  // namespace

// Reads the payload segment only; header and signature are not looked at. Any JSON value is
// accepted, so callers have to check for an object themselves.
std::expected<Json, HostError> decode_id_token_claims(std::string_view token) {
  const std::optional<Segments> parts = split_jwt(token);
  if (!parts) return std::unexpected(HostError::operation_failed(kClaims, "token is not a three-segment JWT"));
  const std::optional<std::vector<std::uint8_t>> payload = base::decode_base64url(parts->payload);
  if (!payload) {
    return std::unexpected(HostError::operation_failed(kClaims, "JWT payload is not base64url: invalid base64url text"));
  }
  base::Result<Json> claims = base::json::parse_json_text(as_text(*payload));
  if (!claims) return std::unexpected(HostError::operation_failed(kClaims, "JWT payload is not JSON: " + claims.error().one_line()));
  return std::move(*claims);
}

// The claim may be one string or an array: "a" gives one entry, and ["a", 7, "b"] gives "a" and
// "b". A missing claim or another type gives an empty list.
std::vector<std::string> token_audiences(const Json& claims) {
  std::vector<std::string> audiences;
  if (!claims.is_object() || !claims.contains("aud")) return audiences;
  const Json& aud = claims["aud"];
  if (aud.is_string()) audiences.push_back(aud.get<std::string>());
  if (aud.is_array()) {
    for (const Json& item : aud) {
      if (item.is_string()) audiences.push_back(item.get<std::string>());
    }
  }
  return audiences;
}

std::expected<Json, HostError> verify_id_token(std::string_view token, const IdTokenExpectations& expected,
                                               const JwksSource& keys) {
  MORVA_TRY_ASSIGN(Json claims, decode_id_token_claims(token));
  // Dereferencing the split is valid because the decoding above has already failed for a token
  // that does not split in three. The claims are not judged before the signature has passed.
  MORVA_TRY(check_signature(*split_jwt(token), keys));
  if (!claims.is_object()) return std::unexpected(exchange_failed("id_token claims are not a JSON object"));
  const std::string iss = claims.contains("iss") && claims["iss"].is_string() ? claims["iss"].get<std::string>() : "";
  // The comparison is exact, so a trailing slash on one side alone is a mismatch.
  if (iss != expected.issuer) {
    return std::unexpected(
        exchange_failed("id_token issuer '" + iss + "' is not the discovered issuer '" + expected.issuer + "'"));
  }
  const std::vector<std::string> audiences = token_audiences(claims);
  // One matching entry is enough; a token may name other audiences beside this client.
  if (std::find(audiences.begin(), audiences.end(), expected.client_id) == audiences.end()) {
    return std::unexpected(exchange_failed("id_token audience does not name this app's client id"));
  }
  const Json* exp = claims.contains("exp") ? &claims["exp"] : nullptr;
  if (!exp || !exp->is_number()) return std::unexpected(exchange_failed("id_token has no expiry"));
  const double expires = exp->get<double>();
  // The leeway allows for clocks that differ. With an expiry of 1000, the token still passes at
  // 1000 plus the leeway and is refused one second later. Comparing as doubles also accepts an
  // expiry with a fraction.
  if (expires + static_cast<double>(kIdTokenLeewaySeconds) < static_cast<double>(expected.now_unix)) {
    return std::unexpected(exchange_failed("id_token has expired"));
  }
  return claims;
}

}  // namespace morva::host
