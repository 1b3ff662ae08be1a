// Diagnostic outputs the window runner and frame painting write to, configured from the environment once per
// process: the performance trace file (MORVA_PERF_TRACE_OUT) and the view-document snapshot folder
// (MORVA_WEB_VIEW_DOC_SNAPSHOT_DIR).
#pragma once

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

namespace morva::scene {

// A trace file written through an 8 KiB buffer; its time origin is the moment it was opened. Safe to write
// from any thread.
class PerfTrace {
 public:
  // The file at `path`, created or emptied; nothing (after "[perf-trace] cannot create {path}: {error}" on
  // standard error) when it cannot be created.
  [[nodiscard]] static std::optional<PerfTrace*> open(const std::filesystem::path& path);
  ~PerfTrace();
  PerfTrace(const PerfTrace&) = delete;
  PerfTrace& operator=(const PerfTrace&) = delete;

  [[nodiscard]] std::chrono::steady_clock::time_point origin() const { return origin_; }
  // Appends the text as it stands.
  void write(std::string_view text);
  void flush();

 private:
  PerfTrace(std::FILE* file) : file_(file), origin_(std::chrono::steady_clock::now()) {}

  std::mutex mutex_;
  std::FILE* file_;
  char buffer_[8192];
  std::chrono::steady_clock::time_point origin_;
};

// The process-wide trace, opened on first use; null when MORVA_PERF_TRACE_OUT is unset or the file could not
// be created.
[[nodiscard]] PerfTrace* perf_trace_out();

// MORVA_WEB_VIEW_DOC_SNAPSHOT_DIR when set, valid UTF-8 and not empty, read on first use.
[[nodiscard]] std::optional<std::filesystem::path> view_doc_snapshot_dir();

}  // namespace morva::scene
