/*
 * Gathers single-path window events into whole drops and reads their files away from the calling
 * thread. hovered() collects paths in hovered_; the first dropped() takes them all as one drop and
 * notes the others in delivered_, so their own events are swallowed. A detached worker reads the
 * files, sends them through the channel and calls wake, after which take_ready() hands them out.
 */
#include "morva-scene/page/transfer/file_drop_intake.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <fstream>
#include <system_error>
#include <thread>

#include "morva-base/log.h"

namespace morva::scene {

namespace {

std::uint64_t unix_millis(const std::filesystem::path& path) {
  std::error_code error;
  const std::filesystem::file_time_type written = std::filesystem::last_write_time(path, error);
  if (error) return 0;
  // The file clock may count from another epoch than Unix time, so the value is converted before
  // it is cut to milliseconds.
  const auto system = std::chrono::file_clock::to_sys(written);
  const auto millis = std::chrono::duration_cast<std::chrono::milliseconds>(system.time_since_epoch()).count();
  // A time before 1970 is negative and would become a huge number as unsigned.
  return millis > 0 ? static_cast<std::uint64_t>(millis) : 0;
}

}  // namespace

std::optional<ExternalDragFile> read_dropped_file(const std::filesystem::path& path, std::uint64_t cap) {
  std::error_code error;
  // Asked before opening, so a file known to be too large is turned away without reading it.
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) {
    base::write_stderr_line("[web-dnd] Failed to read dropped file: " + path.string());
    return std::nullopt;
  }
  if (size > cap) {
    base::write_stderr_line("[web-dnd] dropped file left out: " + path.string() + " is larger than " +
                            std::to_string(cap) + " bytes");
    return std::nullopt;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    base::write_stderr_line("[web-dnd] Failed to read dropped file: " + path.string());
    return std::nullopt;
  }
  // The size read above may be stale (the file grew since) or not the file's (a size of 0 for generated files),
  // so at most one byte past the cap is read: enough to tell that the file passes it.
  ExternalDragFile file;
  // With a cap of 10 the limit is 11, and an eleventh byte proves the file too large. At
  // UINT64_MAX adding one would wrap to 0 and nothing would be read.
  const std::uint64_t limit = cap == UINT64_MAX ? cap : cap + 1;
  file.bytes.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(size, cap)));
  constexpr std::size_t kChunk = 64 * 1024;
  char chunk[kChunk];
  while (file.bytes.size() < limit && in) {
    // With a cap of 100000 the reads ask for 65536 and then 34465 bytes. A short last read ends
    // the loop, and gcount() still gives the bytes it did deliver.
    const std::uint64_t want = std::min<std::uint64_t>(kChunk, limit - file.bytes.size());
    in.read(chunk, static_cast<std::streamsize>(want));
    file.bytes.insert(file.bytes.end(), chunk, chunk + in.gcount());
  }
  // bad() and not fail(): reaching the end of the file in a read sets the fail bit too.
  if (in.bad()) {
    base::write_stderr_line("[web-dnd] Failed to read dropped file: " + path.string());
    return std::nullopt;
  }
  if (file.bytes.size() > cap) {
    base::write_stderr_line("[web-dnd] dropped file left out: " + path.string() + " is larger than " +
                            std::to_string(cap) + " bytes");
    return std::nullopt;
  }
  const std::string name = path.filename().string();
  file.name = name.empty() ? std::string("upload") : name;
  file.last_modified = unix_millis(path);
  return file;
}

std::vector<ExternalDragFile> read_drop_files(const std::vector<std::filesystem::path>& paths,
                                              std::uint64_t file_cap, std::uint64_t total_cap) {
  std::vector<ExternalDragFile> files;
  std::uint64_t total = 0;
  for (const std::filesystem::path& path : paths) {
    std::optional<ExternalDragFile> file = read_dropped_file(path, file_cap);
    if (!file) continue;
    // A file that doesn't fit is skipped, not the rest: with the default caps, four files of 60
    // MiB make 240, a fifth is left out, and a 10 MiB file after it still goes in at 250.
    if (total + file->bytes.size() > total_cap) {
      base::write_stderr_line("[web-dnd] dropped file left out: " + path.string() + " would pass the drop's " +
                              std::to_string(total_cap) + " bytes");
      continue;
    }
    total += file->bytes.size();
    files.push_back(std::move(*file));
  }
  return files;
}

bool FileDropIntake::hovered(const std::filesystem::path& path) {
  // The first hover of a new drag forgets leftovers of the last drop; otherwise dropping the same
  // file again could be taken for an old event.
  if (hovered_.empty()) delivered_.clear();
  if (std::ranges::find(hovered_, path) != hovered_.end()) return true;
  std::error_code error;
  if (!std::filesystem::is_regular_file(path, error)) {
    base::write_stderr_line("[web-dnd] Failed to read hovered file: " + path.string());
    // A folder or unreadable path isn't announced, but the files already hovered still deserve
    // their drag-over step.
    return !hovered_.empty();
  }
  hovered_.push_back(path);
  return true;
}

std::optional<std::vector<std::filesystem::path>> FileDropIntake::dropped(const std::filesystem::path& path) {
  // With a and b hovered, dropped(a) returns both and leaves b in delivered_; dropped(b) then
  // lands here, is erased and returns none.
  if (const auto it = std::ranges::find(delivered_, path); it != delivered_.end()) {
    delivered_.erase(it);
    return std::nullopt;
  }
  std::vector<std::filesystem::path> drop;
  if (!hovered_.empty()) {
    drop = std::exchange(hovered_, {});
    delivered_.clear();
    for (const std::filesystem::path& other : drop) {
      if (other != path) delivered_.push_back(other);
    }
  } else {
    drop.push_back(path);
  }
  // The worker owns copies of the paths, sender and callback, so it does not touch the intake's
  // members. It sends before waking, so the woken loop can find the files.
  std::thread([paths = drop, sender = ready_sender_, wake = wake_] {
    sender.send(read_drop_files(paths));
    if (wake) wake();
  }).detach();
  return drop;
}

// delivered_ stays, so events still due from an earlier drop are recognised.
void FileDropIntake::cancelled() { hovered_.clear(); }

ExternalDragPayload FileDropIntake::hover_payload() const {
  ExternalDragPayload payload;
  for (const std::filesystem::path& path : hovered_) {
    const std::string name = path.filename().string();
    payload.file_names.push_back(name.empty() ? std::string("upload") : name);
  }
  return payload;
}

std::optional<std::vector<ExternalDragFile>> FileDropIntake::take_ready() { return ready_.try_recv(); }

}  // namespace morva::scene
