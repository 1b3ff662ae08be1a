/*
 * Carries chosen files from disk into the page in two halves that share nothing but a
 * FilePickResult. The first half runs on a detached thread, touches no page state, and sends its
 * result through a channel before waking the event loop. The second half uses the script runtime
 * and the page's input: it registers the bytes, evaluates a script that builds the File objects,
 * and changes the form value and queues events only when that script answers true.
 */
#include "morva-scene/page/tick/file_pick.h"

#include <chrono>
#include <fstream>
#include <system_error>
#include <thread>
#include <utility>

#include "morva-base/json/codec.h"
#include "morva-base/json/text.h"
#include <spdlog/logger.h>

#include "morva-base/log.h"
#include "morva-base/utf8.h"
#include "morva-js/dom_shim/events/event_records.h"
#include "morva-js/engine/v8/native.h"
#include "morva-net/wake.h"
#include "morva-scene/page/input/form_edits.h"
#include "morva-scene/page/input/page_input.h"
#include "morva-scene/page/runtime/web_page_runtime.h"

namespace morva::scene {
namespace {

spdlog::logger& pick_log() { return base::logger("morva_scene::web_page_runtime::file_input"); }

std::string picked_name(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  // The name later goes into JSON text and script source, which need valid UTF-8; a path ending in
  // a separator has an empty filename.
  if (name.empty() || !base::is_valid_utf8(name)) return "upload";
  return name;
}

std::uint64_t modified_millis(const std::filesystem::path& path) {
  std::error_code error;
  const auto written = std::filesystem::last_write_time(path, error);
  if (error) return 0;
  // The file clock's epoch is up to the implementation, so the time moves to the system clock,
  // which counts from 1970, before it is cut to milliseconds.
  const auto since_epoch = std::chrono::file_clock::to_sys(written).time_since_epoch();
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
  return millis < 0 ? 0 : static_cast<std::uint64_t>(millis);
}

void leave_out(PickedFiles& picked, std::string_view message, const std::filesystem::path& path,
               const std::string& detail) {
  pick_log().warn("{} path={} error={}", message, path.string(), detail);
  picked.warnings.push_back(std::string(message) + ": " + path.string() + ": " + detail);
}

}  // namespace

PickedFiles read_picked_files(const std::vector<std::filesystem::path>& paths, FilePickLimits limits) {
  PickedFiles picked;
  std::uint64_t total = 0;
  for (const std::filesystem::path& path : paths) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(path, error);
    if (error) {
      leave_out(picked, "failed to read selected web file input path", path, error.message());
      continue;
    }
    if (size > limits.per_file) {
      leave_out(picked, "skipped selected web file input path over the size limit", path,
                std::to_string(size) + " bytes, more than " + std::to_string(limits.per_file));
      continue;
    }
    // A skipped file leaves the total alone, so a later, smaller one can still fit: with the
    // default limits and 200 MiB read, a 60 MiB file is skipped and a following 50 MiB file is
    // taken. Reaching the limit exactly is allowed.
    if (total + size > limits.per_pick) {
      leave_out(picked, "skipped selected web file input path over the size limit", path,
                "the files chosen together exceed " + std::to_string(limits.per_pick) + " bytes");
      continue;
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
    // Asks for exactly the size measured above: a file that shrank since then hits its end and is
    // left out, one that grew is cut to the measured size, and an empty file passes with no bytes.
    if (!in || !in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size))) {
      leave_out(picked, "failed to read selected web file input path", path, "the file could not be read");
      continue;
    }
    total += size;
    picked.files.push_back(PickedFile{picked_name(path), "", modified_millis(path), std::move(bytes)});
  }
  return picked;
}

void start_file_pick_read(std::string node_id, bool multiple, std::vector<std::filesystem::path> paths,
                          base::Sender<FilePickResult> results, FilePickLimits limits) {
  // The thread is detached and outlives this call, so it owns its arguments; mutable lets the
  // lambda move the node id out.
  std::thread([node_id = std::move(node_id), multiple, paths = std::move(paths), results = std::move(results),
               limits]() mutable {
    // The wake comes after the send, so the result is already in the channel when the loop comes
    // round.
    if (results.send(FilePickResult{std::move(node_id), multiple, read_picked_files(paths, limits)})) {
      net::wake_event_loop();
    }
  }).detach();
}

bool hand_picked_files_to_page(WebPageRuntime& runtime, PageInput& input, FilePickResult result) {
  std::vector<PickedFile>& files = result.picked.files;
  if (files.empty()) return false;
  // Relies on the emptiness check above, since resizing an empty list to 1 would add a blank file.
  if (!result.multiple) files.resize(1);
  using base::json::Json;
  Json meta = Json::array();
  std::vector<std::vector<std::uint8_t>> bytes;
  for (PickedFile& file : files) {
    // Metadata and bytes are filled in the same order, because the script pairs them by position:
    // entry i of the list asks for byte slot i.
    meta.push_back(Json{{"name", file.name}, {"type", file.type}, {"lastModified", file.last_modified}});
    bytes.push_back(std::move(file.bytes));
  }
  // Each file's bytes cross once, as an ArrayBuffer that takes them over.
  const base::Result<void> installed =
      js::register_byte_slots(runtime.engine.realm(), "__morva_picked_file_bytes", std::move(bytes));
  if (!installed) {
    pick_log().warn("file input natives unavailable error={}", installed.error().one_line());
    return false;
  }
  const std::string script =
      "(function(){var D=globalThis.__morva_dom;if(!D||typeof D.getOrCreateElement!=='function'||"
      "typeof D.setInputFiles!=='function'||typeof File!=='function')return false;var el=D.getOrCreateElement(" +
      base::json::to_text(Json(result.node_id)) +
      ");if(!el)return false;var files=(" + base::json::to_text(meta) +
      ").map(function(f,i){var bytes=globalThis.__morva_picked_file_bytes(i);return new File([bytes],f.name||"
      "'upload',{type:f.type||'',lastModified:typeof f.lastModified==='number'?f.lastModified:0});});"
      "var done=D.setInputFiles(el,files);return done===undefined?true:done;})()";
  const std::optional<std::string> answer = runtime.eval_to_string(script);
  // The script answers false when the page's DOM helpers, File or the element are absent; a
  // setInputFiles that returns undefined counts as success.
  if (answer != "true") return false;
  // Only the bytes were moved out of the files, so the name is still there: a.png gives
  // C:\fakepath\a.png.
  const std::string value = "C:\\fakepath\\" + files.front().name;
  write_form_value(input, result.node_id, value);
  input.events.push(js::new_input_event(result.node_id, value));
  input.events.push(js::new_change_event(result.node_id, value));
  return true;
}

}  // namespace morva::scene
