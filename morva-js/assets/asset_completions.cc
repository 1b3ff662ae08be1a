// The completion stage of the task pump.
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
  // A completion whose job is no longer in the table has nobody to answer, so its outcome is
  // dropped before any image or media file is retained for it.
  const auto job = state.jobs.find(completion.job_id);
  if (job == state.jobs.end()) return std::nullopt;
  // Read before the erase, which destroys the entry that `job` points to. A cancelled job is
  // erased as well, so it gives back its place although it yields no result.
  const bool cancelled = job->second.cancelled();
  state.jobs.erase(job);
  if (cancelled) return std::nullopt;
  return std::visit(
      base::Overloaded{
          [](AssetError& error) { return error_result(error.text); },
          [](AssetValue& value) { return "{\"value\":" + value.json + "}"; },
          [&](DecodedImage& image) {
            // These fields are copied out first because retain_image takes the image by move. The
            // script receives the token and these facts, not the pixels.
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
            // A streaming source carries no file, so there is nothing to retain and no token to
            // hand out.
            if (source.streaming) return std::string(R"({"value":{"streaming":true}})");
            const std::optional<std::uint64_t> token = state.retain_media_source(std::move(source));
            if (!token) return error_result("QuotaExceededError: retained media source budget");
            return "{\"value\":{\"mediaToken\":" + std::to_string(*token) + "}}";
          },
      },
      completion.outcome);
}

// Jobs left the host: the script starts the jobs that wait for a free place (when it has any).
base::Result<void> drain_waiting_jobs(EngineRealm& realm) {
  MORVA_TRY_ASSIGN(ScriptValue drain, get_global(realm, "__morva_asset_drain"));
  // A realm whose global is not a function has nothing to drain, which counts as success.
  if (drain.kind() != ScriptValueKind::Function) return {};
  MORVA_TRY(call_function(realm, drain, ScriptValue::undefined(), {}));
  perform_microtask_checkpoint(realm);
  return {};
}

}  // namespace

// Works in two phases: it settles a batch of completions under one mutable borrow, then calls the
// script with that borrow released. The callbacks may call natives such as __morva_asset_request,
// which borrow the same cell, so no script may run inside the block.
void deliver_asset_completions(EngineRealm& realm, const base::SharedCell<AssetState>& assets) {
  std::vector<std::pair<std::uint64_t, std::string>> settled;
  bool jobs_left = false;
  {
    auto state = assets.borrow_mut();
    state->clear_completion_signal();
    for (AssetCompletion& completion : state->take_completions(kCompletionsPerStep)) {
      const std::uint64_t id = completion.job_id;
      const std::size_t before = state->jobs.size();
      if (std::optional<std::string> result = settle(*state, std::move(completion))) {
        settled.emplace_back(id, std::move(*result));
      }
      // Compares table sizes instead of looking at the result: a cancelled job has no result but
      // still frees a place, while a completion of an unknown job frees none.
      jobs_left = jobs_left || state->jobs.size() < before;
    }
  }
  for (auto& [id, result_json] : settled) {
    base::Result<void> delivered = [&]() -> base::Result<void> {
      MORVA_TRY_ASSIGN(ScriptValue complete, get_global(realm, "__morva_asset_complete"));
      MORVA_TRY_ASSIGN(ScriptValue result, parse_json(realm, result_json));
      // Script numbers are doubles, so an id arrives exactly up to 2^53.
      const std::array<ScriptValue, 2> arguments{ScriptValue::number(static_cast<double>(id)), std::move(result)};
      MORVA_TRY(call_function(realm, complete, ScriptValue::undefined(), arguments));
      // Lets the promise reactions to this completion run before the next one is delivered.
      perform_microtask_checkpoint(realm);
      return {};
    }();
    if (!delivered) {
      base::logger("morva_js::assets").error("asset task delivery failed error={}", delivered.error().one_line());
      return;
    }
  }
  // Without a freed place there is no new room for waiting jobs, so the script is not called.
  if (!jobs_left) return;
  if (base::Result<void> drained = drain_waiting_jobs(realm); !drained) {
    base::logger("morva_js::assets").error("waiting asset jobs failed to start error={}", drained.error().one_line());
  }
}

}  // namespace morva::js
