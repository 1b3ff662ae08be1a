// The engine configuration reader (morva.toml). What must hold: reading the same text twice gives the same
// configuration, or the same failure.
#include <cstdint>

#include "engine-config/config_reader.h"
#include "morva-base/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = morva::fuzz::as_text(data, size);
  const auto first = morva::config::parse_config_text(text, "morva.toml");
  const auto second = morva::config::parse_config_text(text, "morva.toml");
  if (first) {
    morva::fuzz::check(second && *second == *first, "a configuration reads the same twice");
  } else {
    morva::fuzz::check(!second && second.error().one_line() == first.error().one_line(),
                       "a configuration fails the same way twice");
  }
  return 0;
}
