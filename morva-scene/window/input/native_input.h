// The window's input from below the window library on X11: drags from other programs through the XDND target
// (the page sees them as an external drag, files read for the drop on a worker within the file caps) and touchpad
// gestures of XInput 2.4 (pans as pixel wheel steps, pinches as the page's zoom wheel). Both arrive as the window
// library's window-system events; when the XDND target cannot be installed the library's own drop events stay on.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "morva-base/channel.h"
#include "morva-scene/page/transfer/external_drag.h"
#include "morva-scene/page/transfer/file_drop_intake.h"
#include "morva-scene/window/input/touchpad_state.h"
#include "platform/x11_input/drop_target.h"
#include "platform/x11_input/touchpad_sample.h"

union SDL_Event;

namespace platform {
class TouchpadGestures;
class XdndTarget;
}  // namespace platform

namespace morva::scene {

class RunnerState;

// What the page's external drag takes of a drag payload; during the moves files are announced by name only.
[[nodiscard]] ExternalDragPayload external_payload(const platform::DragPayload& payload, bool has_files);

// The window's drop target: steps, leave and drop of another program's drag turned into the page's external drag.
class RunnerDropTarget final : public platform::DropTargetHandler {
 public:
  explicit RunnerDropTarget(RunnerState& state);
  platform::DropDecision drag_over(int x, int y, const platform::DragPayload& payload, bool has_files) override;
  void drag_left() override;
  void dropped(int x, int y, const platform::DragPayload& payload, std::function<void(bool)> done) override;

  // A drop whose files were read on the worker: delivered to the page, and the source told the outcome.
  void deliver_ready_drops();

  // The window library's drops, where the XDND target is not installed: they carry no positions (the last
  // pointer position stands in), each file arrives alone and the drop ends with its completion.
  void library_drop_file(const std::string& path);
  void library_drop_text(const std::string& text);
  void library_drop_complete();

 private:
  struct ReadDrop {
    int x = 0;
    int y = 0;
    ExternalDragPayload payload;
    // Which of `waiting_` the drop answers: drops read at once can finish in any order.
    std::uint64_t source = 0;
  };
  [[nodiscard]] ExternalDragPoint point_at(int x, int y) const;
  bool deliver(const ReadDrop& drop);

  [[nodiscard]] std::pair<int, int> pointer_position() const;
  void flush(std::string_view reason, const ExternalDragPoint& point);

  RunnerState& state_;
  std::pair<base::Sender<ReadDrop>, base::Receiver<ReadDrop>> ready_;
  // The completions of drops being read, by drop: each answers its own source. Drops read out of turn wait in
  // `read_` for those made before them.
  std::map<std::uint64_t, std::function<void(bool)>> waiting_;
  std::map<std::uint64_t, ReadDrop> read_;
  std::uint64_t next_source_ = 0;
  // The window library's drop in progress: its files (read at the completion) and texts.
  FileDropIntake library_files_;
  std::vector<std::string> library_texts_;
  std::vector<ExternalDragItem> library_items_;
  std::optional<std::pair<int, int>> library_drop_at_;
};

// Wakes the event loop whenever a connection has events to read, then waits until they were read (`drained`),
// so that it never wakes the loop twice for the same events. Stops with the object.
class ConnectionWatcher {
 public:
  explicit ConnectionWatcher(int fd);
  ~ConnectionWatcher();
  ConnectionWatcher(const ConnectionWatcher&) = delete;
  ConnectionWatcher& operator=(const ConnectionWatcher&) = delete;
  // The UI thread has read what was waiting.
  void drained();

 private:
  struct Shared;
  std::shared_ptr<Shared> shared_;
  std::thread thread_;
};

struct NativeInput {
  NativeInput();
  ~NativeInput();
  std::unique_ptr<RunnerDropTarget> drop_handler;
  std::unique_ptr<platform::XdndTarget> xdnd;
  std::unique_ptr<ConnectionWatcher> xdnd_watcher;
  std::unique_ptr<platform::TouchpadGestures> touchpad;
  // The touchpad's gestures, read as the window library makes its events, waiting for the loop as samples.
  TouchpadState touchpad_state;
  // The window library's event filter before the gestures' own, which passes it every other event.
  int (*previous_filter)(void*, SDL_Event*) = nullptr;
  void* previous_filter_data = nullptr;
  bool filter_installed = false;

  // Reads the drop target's connection, delivers drops whose files were read, and gives the touchpad samples
  // that came since.
  [[nodiscard]] std::vector<platform::TouchpadSample> poll();
};

}  // namespace morva::scene
