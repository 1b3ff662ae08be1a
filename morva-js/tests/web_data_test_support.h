// Engines with the web data objects installed, and the outcome of a promise as text.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "morva-js/dom_shim/web_data/web_data.h"
#include "morva-js/engine_runtime/task_pump.h"
#include "morva-js/tests/engine_test_support.h"

namespace morva::js::testing {

inline ScriptEngine make_web_data_engine(std::string_view url = "https://app.test/dir/page.html",
                                         EngineOptions options = {}) {
  ScriptEngine engine = make_engine(url, std::move(options));
  const base::Result<void> installed = install_web_data(engine.realm());
  if (!installed) ADD_FAILURE() << installed.error().one_line();
  return engine;
}

// Runs `turns` turns of the engine's pump: due timers, tasks and microtasks.
inline void settle(ScriptEngine& engine, int turns = 6) {
  for (int i = 0; i < turns; ++i) (void)pump_step_with_frame(engine);
}

// What the promise `expression` settles to after a few turns: "ok:" and its value as text, "err:" and the reason's
// name and message ("err:TypeError:Invalid URL"), or "pending".
inline std::string outcome(ScriptEngine& engine, std::string_view expression, int turns = 6) {
  const std::string start = "globalThis.__outcome = 'pending'; Promise.resolve().then(() => (" +
                            std::string(expression) +
                            ")).then(v => { __outcome = 'ok:' + String(v); }, "
                            "e => { __outcome = 'err:' + (e && e.name) + ':' + (e && e.message); }); 0";
  const std::string started = run(engine, start);
  if (started != "0") return started;
  settle(engine, turns);
  return run(engine, "__outcome");
}

}  // namespace morva::js::testing
