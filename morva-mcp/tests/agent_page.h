// A page served to agents as the headless server builds it, for tests and benchmarks: the page file loaded, built
// and laid out at 1280 x 720 (text measured with fixed advances), its runtime constructed with the agent grants
// given where the host installation would set them, its scripts run and eight turns after them.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "morva-base/url.h"
#include "morva-scene/page/agent/headless_page.h"
#include "morva-scene/page/agent/ui_tools.h"
#include "morva-scene/page/runtime/initial_scripts.h"
#include "morva-scene/page/runtime/page_runtime_construction.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"

namespace morva::mcp::testing {

// What the app's manifest would grant: the agent-UI switch and, when there is one, the consent record's scopes.
struct AgentGrants {
  bool agent_ui = true;
  std::optional<std::vector<std::string>> scopes;
};

// The construction steps with the grants set where the host installation would set them.
inline std::vector<scene::ConstructionStep> steps_with_grants(const AgentGrants& grants) {
  std::vector<scene::ConstructionStep> steps = scene::construction_steps();
  for (scene::ConstructionStep& step : steps) {
    if (step.name != "host results") continue;
    auto host_results = step.run;
    step.run = [grants, host_results](scene::ConstructionState& s) {
      s.host_result.agent_ui_enabled = grants.agent_ui;
      s.host_result.consented_scopes = grants.scopes;
      return host_results(s);
    };
  }
  return steps;
}

inline base::Result<scene::HeadlessPage> build_agent_page(const std::filesystem::path& file,
                                                          const AgentGrants& grants) {
  MORVA_TRY_ASSIGN(const base::Url url, base::Url::from_file_path(file.string()));
  scene::HeadlessPageOptions options{.measurer = std::make_shared<web::testing::FixedAdvanceTextMeasurer>(),
                                     .steps = steps_with_grants(grants)};
  MORVA_TRY_ASSIGN(scene::HeadlessPage page, scene::build_headless_page(url.href(), options));
  scene::WebPageRuntime& runtime = *page.runtime;
  runtime.script_report = scene::stage_initial_scripts(runtime, page.scripts);
  if (runtime.staged_script_count() > 0) (void)runtime.tick();
  scene::run_runtime_ticks(runtime, 8);
  return page;
}

}  // namespace morva::mcp::testing
