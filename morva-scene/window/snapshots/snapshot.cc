/*
 * Serves one-shot snapshots that are requested through environment variables, which act as both
 * the setting and the pending flag. Around each painted frame the loop can ask whether work is
 * pending and whether the next frame's pixels are needed; take_frame_snapshots then counts the
 * frame and does the work. It unsets a variable before serving it, so each request is tried once,
 * even when it fails, and the queries turn false afterwards.
 */
#include "morva-scene/window/snapshots/snapshot.h"


#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "morva-base/env.h"
#include "morva-base/log.h"
#include "morva-base/text.h"
#include "morva-scene/page/services/page_storage.h"
#include "morva-scene/window/loop/frame_timing.h"
#include "morva-scene/window/snapshots/image_files.h"
#include "morva-web/layout/layout_snapshot.h"

namespace morva::scene {

namespace {

// Advanced only by take_frame_snapshots; snapshot_wanted_for_next_live_frame looks one ahead of
// it.
std::atomic<uint32_t> live_frames{0};

uint32_t snapshot_delay() {
  const auto raw = base::env_raw("MORVA_SNAPSHOT_AFTER_FRAMES");
  return snapshot_delay_from(raw ? std::optional<std::string_view>(*raw) : std::nullopt);
}

// Failures are only logged, so a failed dump does not change the exit code of a snapshot run. The
// text is complete before the file is opened, so a serialization error leaves an existing file
// untouched.
void write_dump(const web::ViewDocument& document, const std::string& path) {
  std::string text;
  try {
    text = web::export_document_json(web::build_export_document(document));
  } catch (const std::exception& error) {
    base::diag("snapshot", std::string("IR dump serialize failed: ") + error.what());
    return;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out || !out.write(text.data(), static_cast<std::streamsize>(text.size())) || !out.flush()) {
    base::diag("snapshot", "failed to write IR dump " + path + ": cannot write the file");
    return;
  }
  base::diag("snapshot", "IR dump → " + path);
}

// Ends the process after a snapshot run: the pages' localStorage is written back and the frame-timing log
// closed first, and nothing else is torn down.
[[noreturn]] void exit_after_snapshot(int code) {
  persist_every_local_storage();
  frame_timing_end();
  // _Exit runs no exit handlers or static destructors and need not flush C streams, so buffered
  // output is pushed out first.
  std::fflush(nullptr);
  std::_Exit(code);
}

}  // namespace

uint32_t snapshot_delay_from(const std::optional<std::string_view>& text) {
  if (!text) return 1;
  uint32_t value = 0;
  auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
  // The whole text must be a positive number that fits 32 bits: "3" gives 3, while "", "3x", "+3",
  // "-1" and "99999999999" all give 1.
  if (text->empty() || ec != std::errc() || end != text->data() + text->size() || value == 0) return 1;
  return value;
}

base::Result<void> write_image_file(const std::string& path, const RgbaImage& image) {
  // Encoding comes before the file is opened, so an unsupported extension neither creates nor
  // truncates anything.
  MORVA_TRY_ASSIGN(const std::vector<uint8_t> bytes,
                   encode_image(std::filesystem::path(path).extension().string(), image));
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) return base::fail("cannot create the file");
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  // Closing writes out what is still buffered, so the stream is tested only afterwards.
  out.close();
  if (!out) return base::fail("cannot write the file");
  return {};
}

bool snapshot_wanted_for_next_live_frame() {
  if (!base::env_present("MORVA_SNAPSHOT_OUT")) return false;
  // With a delay of 3 and two frames counted, 2 + 1 >= 3 holds, matching the n that
  // take_frame_snapshots will compute for that frame.
  return live_frames.load() + 1 >= snapshot_delay();
}

bool frame_snapshots_pending(bool has_document) {
  // The delay is not consulted, so this stays true through the frames that are still being waited
  // out.
  return base::env_present("MORVA_SNAPSHOT_OUT") || (has_document && base::env_present("MORVA_IR_DUMP_OUT"));
}

void take_frame_snapshots(const web::ViewDocument* document, FrameRenderer& renderer, const CropRequest& crop) {
  // fetch_add returns the old count, so the first frame is 1. Every call counts, including those
  // that return early below.
  const uint32_t n = live_frames.fetch_add(1) + 1;
  const uint32_t delay = snapshot_delay();
  // The dump goes before the snapshot because the snapshot may end the process. Without a document
  // its variable stays set for a later frame.
  if (auto dump = base::env_raw("MORVA_IR_DUMP_OUT"); document && dump && n >= delay) {
    base::env_unset("MORVA_IR_DUMP_OUT");
    write_dump(*document, *dump);
  }
  auto out = base::env_raw("MORVA_SNAPSHOT_OUT");
  if (!out || n < delay) return;
  base::env_unset("MORVA_SNAPSHOT_OUT");
  // Stays false on every failure branch below, which makes the exit code 1.
  bool written = false;
  auto captured = renderer.grab_last_frame_rgba(crop);
  if (!captured) {
    base::diag("snapshot", "capture failed: " + captured.error());
  } else if (captured->pixels.size() != size_t{captured->width} * captured->height * 4) {
    base::diag("snapshot", "pixel buffer size mismatch after crop (" + std::to_string(captured->width) + "x" +
                               std::to_string(captured->height) + ", " + std::to_string(captured->pixels.size()) +
                               " bytes)");
  } else if (auto wrote = write_image_file(*out, *captured); !wrote) {
    base::diag("snapshot", "failed to write " + *out + ": " + wrote.error().render());
  } else {
    written = true;
    base::diag("snapshot", "wrote " + std::to_string(captured->width) + "x" + std::to_string(captured->height) +
                               " → " + *out + " (frame " + std::to_string(n) + ")");
  }
  if (base::env_present("MORVA_EXIT_AFTER_SNAPSHOT")) exit_after_snapshot(written ? 0 : 1);
}

}  // namespace morva::scene
