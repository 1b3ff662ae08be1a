// The host API script in a bare engine whose bridge native is a recording fake: each call is kept and answered by
// the test's function.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "host-functions/scripts.h"
#include "morva-js/engine/v8/native.h"
#include "morva-js/engine/v8/realm.h"
#include "morva-js/engine_runtime/script_engine.h"

namespace morva::host::testing {

struct RecordedCall {
  std::string module;
  std::string method;
  std::string args;
  friend bool operator==(const RecordedCall&, const RecordedCall&) = default;
};

inline void PrintTo(const RecordedCall& call, std::ostream* out) {
  *out << call.module << "." << call.method << " " << call.args;
}

// Evaluates every section of the host API script into the engine.
inline void eval_host_api_sections(js::ScriptEngine& engine) {
  for (const HostApiSection& section : host_api_sections()) {
    ASSERT_TRUE(js::eval_builtin_script(engine.realm(), section.name, section.source)) << section.name;
  }
}

// The completion value of `source` as text, after the microtasks it queued.
inline std::string run_script(js::ScriptEngine& engine, const std::string& source) {
  base::Result<std::string> value = js::eval_to_string(engine, source);
  js::perform_microtask_checkpoint(engine.realm());
  return value.value_or("threw: " + (value ? std::string() : value.error().message()));
}

class RecordingBridgeTest : public ::testing::Test {
 protected:
  // A fresh engine with the bridge, `prelude` (after the capability list) and every section of the script.
  void install(const std::string& capabilities_json, const std::string& prelude = "") {
    base::Result<js::ScriptEngine> made = js::create_script_engine(js::page_security_origin("https://app.test/", false));
    ASSERT_TRUE(made) << made.error().one_line();
    engine_ = std::move(*made);
    ASSERT_TRUE(js::register_global_fn(engine_.realm(), "__morva_host_call",
                                       [this](const js::NativeArgs& args) -> base::Result<js::ScriptValue> {
                                         RecordedCall call{js::native_arg_string(args, 0),
                                                           js::native_arg_string(args, 1),
                                                           js::native_arg_string(args, 2)};
                                         calls_.push_back(call);
                                         return js::ScriptValue::string(answer_(call));
                                       }));
    ASSERT_TRUE(
        js::eval_script(engine_.realm(), "globalThis.__ZUNO_CAPABILITIES__ = " + capabilities_json + ";" + prelude));
    eval_host_api_sections(engine_);
  }

  // The completion value of `source` as text, after the microtasks it queued.
  std::string run(const std::string& source) { return run_script(engine_, source); }

  js::ScriptEngine engine_;
  std::vector<RecordedCall> calls_;
  std::function<std::string(const RecordedCall&)> answer_ = [](const RecordedCall&) {
    return std::string(R"({"ok":true,"value":null})");
  };
};

}  // namespace morva::host::testing
