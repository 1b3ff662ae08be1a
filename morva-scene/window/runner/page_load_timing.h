// Page-load diagnostics: the phase log on standard error, stamped with the seconds since the load began, and the
// live document snapshot written after a page's initial layout when a snapshot folder is configured.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace morva::web {
class ViewDocument;
}

namespace morva::scene {

// Stamps the start of a load; a start stamped within the last second stays.
void mark_page_load_start();
void mark_page_load_start_at(std::chrono::steady_clock::time_point now);
// "[page-load] +{:.3}s  {phase}"; nothing when no load is being timed.
void log_page_load_phase(std::string_view phase);
// Ends the timing of the current load (after its first visible frame).
void clear_page_load_start();
// The seconds a phase logged now would print; nothing when no load is being timed.
[[nodiscard]] std::optional<double> page_load_seconds_at(std::chrono::steady_clock::time_point now);

// The folder name of a page URL in the snapshot folder: lower-cased ASCII letters, digits, "-" and "_" kept,
// every run of other characters one "_", "_" trimmed from both ends; "unknown-page" when nothing is left.
[[nodiscard]] std::string snapshot_folder_name(const std::optional<std::string>& url);

// Writes "initial-load.json" (or "runtime-commit-g{:06}.json" with `commit`) of the laid-out document into the
// folder of MORVA_WEB_VIEW_DOC_SNAPSHOT_DIR; nothing when it is unset or empty.
void write_live_doc_snapshot(const web::ViewDocument& document, const std::optional<std::string>& url, float width,
                             float height, float scale, bool commit, uint64_t generation);

}  // namespace morva::scene
