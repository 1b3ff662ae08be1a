// Files dragged onto the window from the desktop arrive one path at a time: a hovered event per file while the
// drag enters, a dropped event per file at the drop, a cancel when it leaves. The intake turns them into what a
// page expects: one drag over the page announcing every file (by name only: nothing is read while the drag merely
// passes), and one drop carrying all of them, in hover order. At the drop the files are read on a worker thread,
// each at most 64 MiB and the whole drop at most 256 MiB; a file over either cap, or one that cannot be read, is
// left out with a warning, and the rest of the drop goes on.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "morva-base/channel.h"
#include "morva-scene/page/transfer/external_drag.h"

namespace morva::scene {

inline constexpr std::uint64_t kDroppedFileCap = 64ull * 1024 * 1024;
inline constexpr std::uint64_t kDropTotalCap = 256ull * 1024 * 1024;

// One file read for a drop: the path's final component ("upload" without one), an empty type, the bytes and the
// last-write time in Unix milliseconds (0 when unknown or before 1970). None with a warning when it cannot be
// read or is larger than `cap`.
[[nodiscard]] std::optional<ExternalDragFile> read_dropped_file(const std::filesystem::path& path, std::uint64_t cap);

// Reads the files of one drop in order within the caps; what is left out is warned about on standard error.
[[nodiscard]] std::vector<ExternalDragFile> read_drop_files(const std::vector<std::filesystem::path>& paths,
                                                            std::uint64_t file_cap = kDroppedFileCap,
                                                            std::uint64_t total_cap = kDropTotalCap);

class FileDropIntake {
 public:
  // `wake` is called from the worker once a drop's files are read (the event loop then calls `take_ready`).
  explicit FileDropIntake(std::function<void()> wake = {})
      : FileDropIntake(std::move(wake), base::channel<std::vector<ExternalDragFile>>()) {}

  // A hovered-file event; true when the page should get a drag-over step for the files announced so far.
  bool hovered(const std::filesystem::path& path);
  // A dropped-file event: the drop's paths when this event starts a drop (the hovered ones, or this file alone),
  // none when an earlier drop already carried this file. The files are then read on a worker.
  std::optional<std::vector<std::filesystem::path>> dropped(const std::filesystem::path& path);
  // The drag left the window.
  void cancelled();

  // The drag-over payload: the announced file names.
  [[nodiscard]] ExternalDragPayload hover_payload() const;
  [[nodiscard]] bool dragging() const { return !hovered_.empty(); }
  // A drop whose files were read, if one is ready.
  [[nodiscard]] std::optional<std::vector<ExternalDragFile>> take_ready();

 private:
  FileDropIntake(std::function<void()> wake,
                 std::pair<base::Sender<std::vector<ExternalDragFile>>, base::Receiver<std::vector<ExternalDragFile>>> ready)
      : wake_(std::move(wake)), ready_sender_(std::move(ready.first)), ready_(std::move(ready.second)) {}

  std::vector<std::filesystem::path> hovered_;
  std::vector<std::filesystem::path> delivered_;
  std::function<void()> wake_;
  base::Sender<std::vector<ExternalDragFile>> ready_sender_;
  base::Receiver<std::vector<ExternalDragFile>> ready_;
};

}  // namespace morva::scene
