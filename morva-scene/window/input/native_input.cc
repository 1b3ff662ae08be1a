/*
 * Brings drags, drops and touchpad gestures from the platform and from SDL to the live page, and
 * wakes the event loop when a watched descriptor has something to read. Drags and drops become a
 * payload and a point in page coordinates, and finished drops of both origins meet in deliver.
 * Dropped files are read away from the caller, so such a drop is parked until deliver_ready_drops
 * collects it. The descriptor watcher runs its own thread and, after each wake, waits for drained
 * before it polls again.
 */
#include "morva-scene/window/input/native_input.h"

#include <SDL.h>
#include <poll.h>
#include <unistd.h>

#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>

#include "morva-base/log.h"
#include "morva-net/wake.h"
#include "morva-scene/input/hit_target.h"
#include "morva-scene/page/transfer/file_drop_intake.h"
#include "morva-scene/window/input/page_input_glue.h"
#include "morva-scene/window/runner/runner_state.h"
#include "morva-web/util/numbers.h"

namespace morva::scene {

// Paths are cut to their last part, so "/home/me/pic.png" is announced as "pic.png". A path that
// ends in a slash has no last part and is announced as "upload".
ExternalDragPayload external_payload(const platform::DragPayload& payload, bool has_files) {
  ExternalDragPayload out;
  for (const platform::DragDataItem& item : payload.items) out.items.push_back({item.mime_type, item.data});
  for (const std::string& path : payload.file_paths) {
    const std::filesystem::path name = std::filesystem::path(path).filename();
    out.file_names.push_back(name.empty() ? std::string("upload") : name.string());
  }
  // Files announced before their list arrived: the page learns there are files, not yet which.
  if (has_files && out.file_names.empty()) out.file_names.emplace_back();
  return out;
}

namespace {

// Acceptance alone isn't enough: an accepted session whose operation is still undecided, or none,
// is refused as well.
platform::DropDecision decision_of(const PageInput& input) {
  if (!input.drag.session || !input.drag.session->drop_accepted) return platform::DropDecision::Refuse;
  switch (input.drag.session->operation) {
    case DragOperation::Copy: return platform::DropDecision::Copy;
    case DragOperation::Link: return platform::DropDecision::Link;
    case DragOperation::Move: return platform::DropDecision::Move;
    case DragOperation::Undecided:
    case DragOperation::None: break;
  }
  return platform::DropDecision::Refuse;
}

}  // namespace

// The channel's first half sends and its second receives: workers get a copy of the sender, and
// deliver_ready_drops empties the receiver.
RunnerDropTarget::RunnerDropTarget(RunnerState& state)
    : state_(state), ready_(base::channel<ReadDrop>()), library_files_([] { net::wake_event_loop(); }) {}

// The library's drop handlers are passed no position, so the last known cursor stands in, cut to
// whole pixels (10.9 becomes 10), or the origin when none is known.
std::pair<int, int> RunnerDropTarget::pointer_position() const {
  if (!state_.web_input_ || !state_.web_input_->input().cursor_position) return {0, 0};
  const InputPoint at = *state_.web_input_->input().cursor_position;
  return {static_cast<int>(at.x), static_cast<int>(at.y)};
}

// Needs the web input to exist already; library_drop_file creates it before it can get here.
void RunnerDropTarget::flush(std::string_view reason, const ExternalDragPoint& point) {
  state_.web_input_->input().flush_web_input(state_.web_input_->frame(), reason,
                                             InputPoint{point.client_x, point.client_y});
}

// Each file the intake accepts is shown to the page as a drag over the pointer, so the page has a
// drag session before the drop itself comes.
void RunnerDropTarget::library_drop_file(const std::string& path) {
  if (!state_.page) return;
  if (!state_.web_input_) state_.web_input_ = std::make_unique<RunnerWebInput>(state_);
  if (!library_files_.hovered(path)) return;
  const auto [x, y] = pointer_position();
  const ExternalDragPoint point = point_at(x, y);
  ExternalDragPayload payload = library_files_.hover_payload();
  const CursorIcon cursor = external_drag_over(state_.page->input(), point, payload,
                                               [&](std::string_view reason) { flush(reason, point); });
  if (state_.window_) state_.window_->set_cursor(cursor);
}

// Texts only gather here; library_drop_complete sends them as one drop.
void RunnerDropTarget::library_drop_text(const std::string& text) { library_texts_.push_back(text); }

void RunnerDropTarget::library_drop_complete() {
  if (!state_.page) return;
  if (!state_.web_input_) state_.web_input_ = std::make_unique<RunnerWebInput>(state_);
  const auto [x, y] = pointer_position();
  ReadDrop drop{x, y, {}};
  // The exchange leaves the list empty, so these texts can't turn up again in the next drop.
  for (const std::string& text : std::exchange(library_texts_, {})) {
    platform::DragPayload converted =
        platform::drag_payload_from_selection({{platform::parse_uri_list(text).empty() ? "text/plain" : "text/uri-list",
                                                text}});
    for (const platform::DragDataItem& item : converted.items) drop.payload.items.push_back({item.mime_type, item.data});
  }
  if (library_files_.dragging()) {
    // The files are read by the intake's worker; the drop waits for them.
    library_drop_at_ = std::pair{x, y};
    (void)library_files_.dropped(std::filesystem::path());
    // Texts dropped together with files wait for them, so the page gets one drop with both. The
    // drop point was kept above because the pointer may move on while the files are read.
    library_items_ = std::move(drop.payload.items);
    return;
  }
  (void)deliver(drop);
}

// Turns window pixels into page viewport coordinates: at scale 2 with the viewport starting at x
// 100, window x 500 becomes 500 / 2 - 100 = 150. Position and modifiers are filled in even outside
// the viewport; the target stays unset there.
ExternalDragPoint RunnerDropTarget::point_at(int x, int y) const {
  ExternalDragPoint point;
  const float scale = sanitized_scale(state_.scale_factor);
  const base::Rect& view = state_.zone_layout.viewport;
  point.client_x = static_cast<float>(x) / scale - view.x;
  point.client_y = static_cast<float>(y) / scale - view.y;
  if (state_.web_input_) point.modifiers = state_.web_input_->input().modifiers;
  const bool inside = point.client_x >= 0 && point.client_y >= 0 && point.client_x <= view.width &&
                      point.client_y <= view.height;
  if (!inside || !state_.page || !state_.web_input_) return point;
  WebInputFrame frame = state_.web_input_->frame();
  if (frame.geometry == nullptr) return point;
  const auto document = state_.page->document().borrow();
  // The hit list is asked in document coordinates: client y 50 on a page scrolled by 300 looks at
  // 350. The fallback below takes the unscrolled client point.
  const zog::draw::Vec2 at{point.client_x + frame.scroll.x, point.client_y + frame.scroll.y};
  std::optional<HitTarget> hit = hit_list_target(*document, frame.geometry->hit(), frame.geometry->scroll(), at);
  if (!hit) hit = resolve_hit_target(&*document, frame.geometry->rects(), point.client_x, point.client_y);
  if (hit) point.target = hit->target;
  return point;
}

platform::DropDecision RunnerDropTarget::drag_over(int x, int y, const platform::DragPayload& payload,
                                                   bool has_files) {
  if (!state_.page) return platform::DropDecision::Refuse;
  if (!state_.web_input_) state_.web_input_ = std::make_unique<RunnerWebInput>(state_);
  const ExternalDragPoint point = point_at(x, y);
  const ExternalDragPayload announced = external_payload(payload, has_files);
  const CursorIcon cursor = external_drag_over(state_.page->input(), point, announced, [&](std::string_view reason) {
    state_.web_input_->input().flush_web_input(state_.web_input_->frame(), reason,
                                               InputPoint{point.client_x, point.client_y});
  });
  if (state_.window_) state_.window_->set_cursor(cursor);
  // Read after the page has handled the drag, so the platform hears the answer to this very
  // position.
  return decision_of(state_.page->input());
}

void RunnerDropTarget::drag_left() {
  if (!state_.page || !state_.web_input_) return;
  // The flush gets no point, since the pointer is no longer over the page.
  external_drag_cancel(state_.page->input(), [&](std::string_view reason) {
    state_.web_input_->input().flush_web_input(state_.web_input_->frame(), reason, std::nullopt);
  });
  if (state_.window_) state_.window_->show_default_cursor();
}

// The target is looked up now, not when the user let go: a drop that waited for its files lands on
// whatever is under its point at delivery. False means that there was no page or input to take it,
// or that the page side didn't.
bool RunnerDropTarget::deliver(const ReadDrop& drop) {
  if (!state_.page || !state_.web_input_) return false;
  const ExternalDragPoint point = point_at(drop.x, drop.y);
  const bool delivered = external_drag_drop(state_.page->input(), point, drop.payload, [&](std::string_view reason) {
    state_.web_input_->input().flush_web_input(state_.web_input_->frame(), reason,
                                               InputPoint{point.client_x, point.client_y});
  });
  if (state_.window_) state_.window_->show_default_cursor();
  return delivered;
}

// A drop without files is answered before this returns; one with files is answered later from
// deliver_ready_drops. The names served only the announcement and are cleared, as the files
// themselves take their place.
void RunnerDropTarget::dropped(int x, int y, const platform::DragPayload& payload, std::function<void(bool)> done) {
  ReadDrop drop{x, y, external_payload(payload, false)};
  drop.payload.file_names.clear();
  if (payload.file_paths.empty()) {
    done(deliver(drop));
    return;
  }
  // The files are read on a worker, within the caps; the page gets the drop once they are in.
  drop.source = ++next_source_;
  // The callback stays here under the drop's number and never travels to the worker. Numbers count
  // up, which is what lets deliver_ready_drops keep the order.
  waiting_.emplace(drop.source, std::move(done));
  std::vector<std::filesystem::path> paths(payload.file_paths.begin(), payload.file_paths.end());
  // The thread owns all it uses (paths, drop, a copy of the sender) and doesn't touch this object,
  // so it can be detached and may outlive it.
  std::thread([paths = std::move(paths), drop = std::move(drop), sender = ready_.first]() mutable {
    drop.payload.files = read_drop_files(paths);
    sender.send(std::move(drop));
    // Woken only after sending, so the loop finds the drop already in the channel.
    net::wake_event_loop();
  }).detach();
}

// Library drops go out first, outside the numbering. For the others, if drop 2 is read before drop
// 1, it stays in read_ until 1 has arrived, and then both are delivered, 1 first.
void RunnerDropTarget::deliver_ready_drops() {
  while (std::optional<std::vector<ExternalDragFile>> files = library_files_.take_ready()) {
    const auto [x, y] = library_drop_at_.value_or(pointer_position());
    ReadDrop drop{x, y, {}};
    drop.payload.items = std::exchange(library_items_, {});
    drop.payload.files = std::move(*files);
    library_drop_at_.reset();
    (void)deliver(drop);
  }
  while (std::optional<ReadDrop> drop = ready_.second.try_recv()) read_.emplace(drop->source, std::move(*drop));
  // The page gets the drops in the order they were made, each source the outcome of its own.
  while (!waiting_.empty()) {
    const auto read = read_.find(waiting_.begin()->first);
    if (read == read_.end()) break;
    const bool delivered = deliver(read->second);
    read_.erase(read);
    // The callback is moved out and its entry erased before the call, so both maps are already
    // settled when it runs.
    std::function<void(bool)> done = std::move(waiting_.begin()->second);
    waiting_.erase(waiting_.begin());
    done(delivered);
  }
}

void RunnerState::library_drop_event(const SDL_Event& event) {
  // The library hands over the text it allocated.
  std::string text;
  // SDL leaves the pointer null for events that carry no text, such as the completion of a drop.
  // The text is copied before it is freed.
  if (event.drop.file != nullptr) {
    text = event.drop.file;
    SDL_free(event.drop.file);
  }
  if (!native_input_) native_input_ = std::make_unique<NativeInput>();
  if (!native_input_->drop_handler) native_input_->drop_handler = std::make_unique<RunnerDropTarget>(*this);
  RunnerDropTarget& target = *native_input_->drop_handler;
  // Other event types, such as the beginning of a drop, do no more than make sure the handler
  // exists.
  if (event.type == SDL_DROPFILE) target.library_drop_file(text);
  if (event.type == SDL_DROPTEXT) target.library_drop_text(text);
  if (event.type == SDL_DROPCOMPLETE) target.library_drop_complete();
}

// Owned jointly by the watcher and its thread. The mutex guards the two flags; the pipe is set up
// before the thread starts and closed after it has ended.
struct ConnectionWatcher::Shared {
  std::mutex mutex;
  std::condition_variable cv;
  bool waiting_for_drain = false;
  bool stop = false;
  int wake_pipe[2] = {-1, -1};
};

// With a negative descriptor or no pipe, no thread starts and the watcher stays idle. The watched
// descriptor remains the caller's: it is polled here but never read or closed.
ConnectionWatcher::ConnectionWatcher(int fd) : shared_(std::make_shared<Shared>()) {
  if (fd < 0 || pipe(shared_->wake_pipe) != 0) return;
  thread_ = std::thread([shared = shared_, fd] {
    for (;;) {
      pollfd fds[2] = {{fd, POLLIN, 0}, {shared->wake_pipe[0], POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) continue;
      std::unique_lock lock(shared->mutex);
      if (shared->stop) return;
      if ((fds[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      // Unread data would make poll return at once, over and over, so the thread sleeps until
      // drained is called. The flag is set under the lock before the wake, so even an immediate
      // drained can't be missed: it has to wait for the lock, which the wait below releases.
      shared->waiting_for_drain = true;
      net::wake_event_loop();
      shared->cv.wait(lock, [&] { return !shared->waiting_for_drain || shared->stop; });
      if (shared->stop) return;
    }
  });
}

// The thread can be blocked in two places, so both are woken: the notify reaches the wait for
// draining, the byte in the pipe reaches poll. The flag is set first so that either way it finds
// it and returns.
ConnectionWatcher::~ConnectionWatcher() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->stop = true;
  }
  shared_->cv.notify_all();
  if (shared_->wake_pipe[1] >= 0) {
    const char byte = 1;
    (void)!write(shared_->wake_pipe[1], &byte, 1);
  }
  // Joined before the pipe is closed, as the thread may still be polling it.
  if (thread_.joinable()) thread_.join();
  for (const int end : shared_->wake_pipe) {
    if (end >= 0) close(end);
  }
}

// To be called once the descriptor's data has been read; called earlier, the next poll reports the
// same data again.
void ConnectionWatcher::drained() {
  {
    std::lock_guard lock(shared_->mutex);
    shared_->waiting_for_drain = false;
  }
  shared_->cv.notify_all();
}

void RunnerState::apply_touchpad_sample(const platform::TouchpadSample& sample) {
  if (!page) return;
  if (!web_input_) web_input_ = std::make_unique<RunnerWebInput>(*this);
  // While the sample is handled the pointer is where the fingers are.
  WebInput& input = web_input_->input();
  const std::optional<InputPoint> saved = input.cursor_position;
  input.cursor_position = InputPoint{static_cast<float>(sample.x), static_cast<float>(sample.y)};
  switch (sample.kind) {
    case platform::TouchpadSample::Kind::Pan: {
      // A scale that is zero, negative or not finite counts as 1, which keeps the divisions below
      // finite.
      const float scale = std::isfinite(scale_factor) && scale_factor > 0 ? static_cast<float>(scale_factor) : 1.0f;
      WheelStep step;
      // The wheel step runs against the fingers' movement and the page deltas run with it: a pan
      // of 20 at scale 2 gives a step of -10 and a page delta of 10.
      step.dx = -sample.dx / scale;
      step.dy = -sample.dy / scale;
      step.page_dx = -static_cast<double>(step.dx);
      step.page_dy = -static_cast<double>(step.dy);
      step.mode = kDeltaPixel;
      (void)input.mouse_wheel(web_input_->frame(), step);
      break;
    }
    case platform::TouchpadSample::Kind::Pinch:
      input.pinch_gesture(web_input_->frame(), sample.scale);
      break;
    case platform::TouchpadSample::Kind::Contact:
    case platform::TouchpadSample::Kind::InertiaBegan:
    case platform::TouchpadSample::Kind::End:
      break;
  }
  // Put back as it was, including no position at all, so a gesture doesn't move the pointer for
  // later input.
  input.cursor_position = saved;
}

}  // namespace morva::scene
