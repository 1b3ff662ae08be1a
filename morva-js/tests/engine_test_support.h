// Engines for the tests: made at a page URL, with an optional manual clock and script budget.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <string_view>

#include "morva-js/engine_runtime/script_engine.h"

namespace morva::js::testing {

struct ManualClock {
  MonotonicInstant now = MonotonicInstant(std::chrono::seconds(1000));
  [[nodiscard]] ClockFn fn() {
    return [this] { return now; };
  }
};

inline ScriptEngine make_engine(std::string_view url = "https://app.test/", EngineOptions options = {}) {
  base::Result<ScriptEngine> engine = create_script_engine(page_security_origin(url, false), options);
  if (!engine) ADD_FAILURE() << engine.error().one_line();
  return std::move(*engine);
}

// The completion value as text, or "error: " and the error text.
inline std::string run(ScriptEngine& engine, std::string_view source) {
  base::Result<std::string> text = eval_to_string(engine, source);
  return text ? *text : "error: " + text.error().one_line();
}

}  // namespace morva::js::testing
