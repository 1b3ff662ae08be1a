// The completion stage of the task pump and the asset natives.
#include <nlohmann/json.hpp>
#include <spdlog/logger.h>

#include <array>
#include <cmath>

#include "morva-base/json/json.h"
#include "morva-base/json/text.h"
#include "morva-base/log.h"
#include "morva-base/overloaded.h"
#include "morva-js/assets/asset_state.h"
#include "morva-js/engine/v8/native.h"
#include "morva-js/engine/v8/realm.h"

namespace morva::js {

namespace {

using base::json::Json;

std::string error_result(std::string_view text) { return base::json::to_text(Json{{"error", text}}); }

// The result object of one completion, as JSON text; nothing when the job is gone or cancelled.
std::optional<std::string> settle(AssetState& state, AssetCompletion completion) {
  const auto job = state.jobs.find(completion.job_id);
  if (job == state.jobs.end()) return std::nullopt;
  const bool cancelled = job->second.cancelled;
  state.jobs.erase(job);
  if (cancelled) return std::nullopt;
  return std::visit(
      base::Overloaded{
          [](AssetError& error) { return error_result(error.text); },
          [](AssetValue& value) { return "{\"value\":" + value.json + "}"; },
          [&](DecodedImage& image) {
            const std::uint32_t width = image.width;
            const std::uint32_t height = image.height;
            const std::string color_space = image.color_space;
            const bool premultiplied = image.premultiplied;
            const std::optional<std::uint64_t> token = state.retain_image(std::move(image));
            if (!token) return error_result("QuotaExceededError: decoded image budget exceeded");
            Json value = Json::object();
            value["image"] = *token;
            value["width"] = width;
            value["height"] = height;
            value["colorSpace"] = color_space;
            value["premultiplied"] = premultiplied;
            return base::json::to_text(Json{{"value", std::move(value)}});
          },
          [&](MediaSourceData& source) {
            if (source.streaming) return std::string(R"({"value":{"streaming":true}})");
            const std::optional<std::uint64_t> token = state.retain_media_source(std::move(source));
            if (!token) return error_result("QuotaExceededError: retained media source budget");
            return "{\"value\":{\"mediaToken\":" + std::to_string(*token) + "}}";
          },
      },
      completion.outcome);
}

std::uint64_t id_argument(const NativeArgs& args) {
  const double id = native_arg_f64(args, 0, 0);
  if (!(id >= 1) || id > 9007199254740991.0) return 0;
  return static_cast<std::uint64_t>(id);
}

}  // namespace

void deliver_asset_completions(EngineRealm& realm, const base::SharedCell<AssetState>& assets) {
  std::vector<std::pair<std::uint64_t, std::string>> settled;
  {
    auto state = assets.borrow_mut();
    state->clear_completion_signal();
    for (AssetCompletion& completion : state->take_completions(kCompletionsPerStep)) {
      const std::uint64_t id = completion.job_id;
      if (std::optional<std::string> result = settle(*state, std::move(completion))) {
        settled.emplace_back(id, std::move(*result));
      }
    }
  }
  for (auto& [id, result_json] : settled) {
    base::Result<void> delivered = [&]() -> base::Result<void> {
      MORVA_TRY_ASSIGN(ScriptValue complete, get_global(realm, "__morva_asset_complete"));
      MORVA_TRY_ASSIGN(ScriptValue result, parse_json(realm, result_json));
      const std::array<ScriptValue, 2> arguments{ScriptValue::number(static_cast<double>(id)), std::move(result)};
      MORVA_TRY(call_function(realm, complete, ScriptValue::undefined(), arguments));
      perform_microtask_checkpoint(realm);
      return {};
    }();
    if (!delivered) {
      base::logger("morva_js::assets").error("asset task delivery failed error={}", delivered.error().one_line());
      return;
    }
  }
}

base::Result<void> install_asset_natives(EngineRealm& realm, const base::SharedCell<AssetState>& assets) {
  const NativeFn request = [](const NativeArgs& args) -> base::Result<ScriptValue> {
    // A page's fetch fails as a network error does, so fetch and XMLHttpRequest report it as pages expect.
    const Json request = base::json::parse_json_text(native_arg_string(args, 0)).value_or(Json::object());
    if (request.is_object() && request.value("kind", std::string()) == "fetch") {
      return ScriptValue::string(error_result("TypeError: Failed to fetch: the network is not available"));
    }
    return ScriptValue::string(error_result("NotSupportedError: asset jobs are not available"));
  };
  const NativeFn cancel = [assets](const NativeArgs& args) -> base::Result<ScriptValue> {
    if (const std::uint64_t id = id_argument(args); id != 0) assets.borrow_mut()->cancel_job(id);
    return ScriptValue::undefined();
  };
  const NativeFn close_image = [assets](const NativeArgs& args) -> base::Result<ScriptValue> {
    if (const std::uint64_t token = id_argument(args); token != 0) assets.borrow_mut()->close_image(token);
    return ScriptValue::undefined();
  };
  MORVA_TRY(register_global_fn(realm, "__morva_asset_request", request));
  MORVA_TRY(register_global_fn(realm, "__morva_asset_cancel", cancel));
  MORVA_TRY(register_global_fn(realm, "__morva_image_close", close_image));
  return {};
}

}  // namespace morva::js
