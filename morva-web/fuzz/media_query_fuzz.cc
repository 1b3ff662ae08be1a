// The media query parser. What must hold: a plain condition (no "or", no "not") written as media query text
// parses again to a condition that evaluates the same in a few environments. The text of a condition with a
// tree is a diagnostic form that puts media types in parentheses ("(not all) or (...)"), which is no query,
// so only its writing is run.
#include <cstdint>
#include <string>
#include <utility>

#include "morva-base/fuzz/fuzz_support.h"
#include "morva-web/style/sheet/media_query.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto condition = morva::web::parse_media_query_list(morva::fuzz::as_text(data, size));
  const std::string text = morva::web::media_condition_text(condition);
  if (condition.expression) return 0;
  const auto again = morva::web::parse_media_query_list(text);
  for (const auto& [width, height] : {std::pair{800.0f, 600.0f}, std::pair{320.0f, 640.0f}}) {
    const auto environment = morva::web::media_environment_snapshot(width, height);
    morva::fuzz::check(again.evaluate(environment) == condition.evaluate(environment),
                       "a plain condition read back evaluates the same", text,
                       morva::web::media_condition_text(again));
  }
  return 0;
}
