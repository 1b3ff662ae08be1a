// var() and env() substitution. Input: the declaration text, then (NUL-separated) custom properties as
// "--name:value". What must hold: substitution ends (within the fuzzer's time limit), gives the same text every
// time, and never grows a text beyond the substitution bound.
#include <cstdint>
#include <string>

#include "morva-base/fuzz/fuzz_support.h"
#include "morva-web/style/values/env_resolve.h"
#include "morva-web/style/values/var_resolve.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto parts = morva::fuzz::split_parts(morva::fuzz::as_text(data, size));
  morva::web::CustomPropertyMap properties;
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const std::size_t colon = parts[i].find(':');
    if (colon == std::string_view::npos) continue;
    properties.insert_or_assign(std::string(parts[i].substr(0, colon)), std::string(parts[i].substr(colon + 1)));
  }
  const std::string_view text = parts[0];
  const std::string result = morva::web::substitute_var_and_env(text, properties);
  morva::fuzz::check(result.size() <= text.size() + morva::web::kMaxSubstitutedBytes,
                     "substitution stays within its bound");
  morva::fuzz::check(morva::web::substitute_var_and_env(text, properties) == result,
                     "substitution gives the same text every time");
  (void)morva::web::resolve_env(text);
  return 0;
}
