/*
 * Times page loads against one process-wide start stamp, and can write a laid-out document to disk
 * as JSON. Marking sets the stamp, each logged phase prints its distance from it, and clearing it
 * silences the log until the next mark. The snapshot writer shares none of that state: it derives
 * a folder from the page's URL, and file errors there end in a diagnostic line instead of reaching
 * the caller.
 */
#include "morva-scene/window/runner/page_load_timing.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "morva-base/env.h"
#include "morva-base/locked.h"
#include "morva-base/log.h"
#include "morva-base/progress.h"
#include "morva-base/text.h"
#include "morva-web/layout/layout_snapshot.h"

namespace morva::scene {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

base::Locked<std::optional<Clock::time_point>>& load_start() {
  static base::Locked<std::optional<Clock::time_point>> start;
  return start;
}

}  // namespace

// With a stamp at 10.0 s, a call at 10.8 s changes nothing, while one at 11.2 s restarts the
// clock. After a clear, the next call stamps whatever its time.
void mark_page_load_start_at(Clock::time_point now) {
  load_start().with([&](std::optional<Clock::time_point>& start) {
    // A load spawned right after another one keeps the first stamp.
    if (!start || now - *start > std::chrono::seconds(1)) start = now;
  });
}

void mark_page_load_start() { mark_page_load_start_at(Clock::now()); }

std::optional<double> page_load_seconds_at(Clock::time_point now) {
  const auto start = load_start().get();
  if (!start) return std::nullopt;
  return std::chrono::duration<double>(now - *start).count();
}

void log_page_load_phase(std::string_view phase) {
  const auto seconds = page_load_seconds_at(Clock::now());
  if (!seconds) return;
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "+%.3fs  ", *seconds);
  base::progress("page-load", std::string(stamp) + std::string(phase));
}

void clear_page_load_start() { load_start().replace(std::nullopt); }

// "Docs/A b?" becomes "docs_a_b_" in the loop and "docs_a_b" after the trim. A missing URL leaves
// the name empty and ends as "unknown-page".
std::string snapshot_folder_name(const std::optional<std::string>& url) {
  const std::string_view trimmed = url ? base::trim_ascii(*url) : std::string_view();
  std::string name;
  bool last_replaced = false;
  for (char c : trimmed) {
    if (base::is_ascii_alphanumeric(c) || c == '-' || c == '_') {
      name += base::ascii_lower(c);
      // An underscore from the URL itself counts as kept, so "a_/b" gives "a__b": only replaced
      // characters collapse.
      last_replaced = false;
    } else if (!last_replaced) {
      name += '_';
      last_replaced = true;
    }
  }
  const size_t first = name.find_first_not_of('_');
  if (first == std::string::npos) return "unknown-page";
  name = name.substr(first, name.find_last_not_of('_') - first + 1);
  return name;
}

void write_live_doc_snapshot(const web::ViewDocument& document, const std::optional<std::string>& url, float width,
                             float height, float scale, bool commit, uint64_t generation) {
  // Read once, at the first call; later changes to the environment have no effect in this process.
  static const std::optional<std::string> folder = [] {
    auto value = base::env_raw("MORVA_WEB_VIEW_DOC_SNAPSHOT_DIR");
    return value && !value->empty() ? value : std::nullopt;
  }();
  if (!folder) return;
  const fs::path dir = fs::path(*folder) / snapshot_folder_name(url);
  char file_name[64];
  if (commit) {
    // Generation 42 gives "g000042"; longer numbers keep all their digits.
    std::snprintf(file_name, sizeof file_name, "runtime-commit-g%06llu.json",
                  static_cast<unsigned long long>(generation));
  } else {
    std::snprintf(file_name, sizeof file_name, "initial-load.json");
  }
  const fs::path path = dir / file_name;
  auto failed = [&](const std::string& error) {
    base::diag("web-rendering", "failed to write live web_view_doc snapshot to " + *folder + ": " + error);
  };
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return failed(ec.message());
  web::ExportDocument snapshot = web::build_export_document(document);
  snapshot.metadata.viewport_width = width;
  snapshot.metadata.viewport_height = height;
  snapshot.metadata.measurement_scale = scale;
  const std::string text = web::export_document_json(snapshot);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // The flush is part of the check because buffered text may fail only when it reaches the file.
  if (!out || !out.write(text.data(), static_cast<std::streamsize>(text.size())) || !out.flush()) {
    return failed("cannot write " + path.string());
  }
  base::diag("web-rendering", "wrote live web_view_doc snapshot: " + path.string());
}

}  // namespace morva::scene
