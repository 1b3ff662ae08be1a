/*
 * Opens the trace file and looks up the snapshot folder. Both settings sit in function-local
 * statics, so a later change of the environment has no effect. Threads share one trace, whose
 * mutex keeps each written text in one piece.
 */
#include "morva-scene/loader/diagnostic_outputs.h"

#include <cerrno>
#include <cstring>

#include "morva-base/env.h"
#include "morva-base/log.h"
#include "morva-base/utf8.h"

namespace morva::scene {

std::optional<PerfTrace*> PerfTrace::open(const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) {
    base::write_stderr_line("[perf-trace] cannot create " + path.string() + ": " + std::strerror(errno));
    return std::nullopt;
  }
  auto* trace = new PerfTrace(file);
  // setvbuf has to come before any other operation on the stream. The buffer is part of the
  // object, so the file must be closed before the object's memory goes, as the destructor does.
  // Buffered text reaches the file on a flush, a full buffer or a normal exit.
  std::setvbuf(file, trace->buffer_, _IOFBF, sizeof trace->buffer_);
  return trace;
}

PerfTrace::~PerfTrace() {
  std::lock_guard lock(mutex_);
  std::fclose(file_);
}

void PerfTrace::write(std::string_view text) {
  std::lock_guard lock(mutex_);
  std::fwrite(text.data(), 1, text.size(), file_);
}

void PerfTrace::flush() {
  std::lock_guard lock(mutex_);
  std::fflush(file_);
}

PerfTrace* perf_trace_out() {
  // Never destroyed: detached threads may still write while the process exits.
  static PerfTrace* const trace = [] () -> PerfTrace* {
    const auto path = base::env_raw("MORVA_PERF_TRACE_OUT");
    if (!path) return nullptr;
    return PerfTrace::open(*path).value_or(nullptr);
  }();
  return trace;
}

std::optional<std::filesystem::path> view_doc_snapshot_dir() {
  static const std::optional<std::filesystem::path> folder = []() -> std::optional<std::filesystem::path> {
    const auto value = base::env_raw("MORVA_WEB_VIEW_DOC_SNAPSHOT_DIR");
    if (!value || value->empty() || !base::is_valid_utf8(*value)) return std::nullopt;
    return std::filesystem::path(*value);
  }();
  return folder;
}

}  // namespace morva::scene
