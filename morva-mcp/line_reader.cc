#include "morva-mcp/line_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "morva-base/log.h"
#include "morva-base/utf8.h"

namespace morva::mcp {

bool LineFramer::emit_line(const std::function<void(InputLine)>& emit) {
  pending_ = false;
  if (!skipping_) {
    if (!line_.empty() && line_.back() == '\r') line_.pop_back();
    skipping_ = line_.size() > kLongestLineBytes;
  }
  if (skipping_) {
    skipping_ = false;
    line_.clear();
    line_.shrink_to_fit();
    base::write_stderr_line(kOversizedLineWarning);
    emit(InputLine{.oversized = true});
    return true;
  }
  if (!base::is_valid_utf8(line_)) return false;
  emit(InputLine{.text = std::exchange(line_, {})});
  return true;
}

bool LineFramer::feed(std::string_view bytes, const std::function<void(InputLine)>& emit) {
  while (!bytes.empty()) {
    const std::size_t end = bytes.find('\n');
    const std::string_view part = bytes.substr(0, end);
    pending_ = true;
    // A line past the limit is not kept, only skipped to its end; the limit leaves room for the "\r" before it.
    if (!skipping_ && line_.size() + part.size() > kLongestLineBytes + 1) {
      skipping_ = true;
      line_.clear();
      line_.shrink_to_fit();
    }
    if (!skipping_) line_.append(part);
    if (end == std::string_view::npos) return true;
    if (!emit_line(emit)) return false;
    bytes.remove_prefix(end + 1);
  }
  return true;
}

bool LineFramer::finish(const std::function<void(InputLine)>& emit) {
  if (!pending_) return true;
  return emit_line(emit);
}

bool LineQueue::push(InputLine line) {
  std::unique_lock lock(mutex_);
  changed_.wait(lock, [&] { return closed_ || bytes_ < byte_limit_; });
  if (closed_) return false;
  bytes_ += line.text.size();
  lines_.push_back(std::move(line));
  changed_.notify_all();
  return true;
}

void LineQueue::add_reader() {
  std::lock_guard lock(mutex_);
  ++readers_;
}

void LineQueue::reader_done() {
  std::lock_guard lock(mutex_);
  --readers_;
  changed_.notify_all();
}

void LineQueue::close() {
  std::lock_guard lock(mutex_);
  closed_ = true;
  lines_.clear();
  bytes_ = 0;
  changed_.notify_all();
}

LineQueue::Wait LineQueue::pop_for(std::chrono::milliseconds timeout, InputLine& line) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, timeout, [&] { return !lines_.empty() || readers_ <= 0 || closed_; });
  if (lines_.empty()) return readers_ <= 0 || closed_ ? Wait::Ended : Wait::Timeout;
  line = std::move(lines_.front());
  lines_.pop_front();
  bytes_ -= line.text.size();
  changed_.notify_all();
  return Wait::Line;
}

std::vector<InputLine> LineQueue::take_all() {
  std::lock_guard lock(mutex_);
  std::vector<InputLine> lines(std::make_move_iterator(lines_.begin()), std::make_move_iterator(lines_.end()));
  lines_.clear();
  bytes_ = 0;
  changed_.notify_all();
  return lines;
}

bool LineQueue::empty() const {
  std::lock_guard lock(mutex_);
  return lines_.empty();
}

ReadEnd pump_lines(const std::function<base::Result<std::size_t>(char*, std::size_t)>& read, LineQueue& queue,
                   std::uint64_t session, const std::function<void()>& after_line) {
  LineFramer framer;
  bool queue_open = true;
  const auto emit = [&](InputLine line) {
    line.session = session;
    if (!queue_open) return;
    queue_open = queue.push(std::move(line));
    if (queue_open && after_line) after_line();
  };
  char buffer[kReadBufferBytes];
  while (true) {
    base::Result<std::size_t> got = read(buffer, sizeof buffer);
    if (!got) return ReadEnd::ReadError;
    if (*got == 0) {
      if (!framer.finish(emit)) return ReadEnd::InvalidUtf8;
      return queue_open ? ReadEnd::EndOfInput : ReadEnd::QueueClosed;
    }
    if (!framer.feed(std::string_view(buffer, *got), emit)) return ReadEnd::InvalidUtf8;
    if (!queue_open) return ReadEnd::QueueClosed;
  }
}

void pump_stdin_lines(LineQueue& queue) {
  (void)pump_lines(
      [](char* buffer, std::size_t size) -> base::Result<std::size_t> {
        while (true) {
          const ssize_t n = ::read(STDIN_FILENO, buffer, size);
          if (n >= 0) return static_cast<std::size_t>(n);
          if (errno != EINTR) return base::fail(std::strerror(errno));
        }
      },
      queue, 0);
  queue.reader_done();
}

}  // namespace morva::mcp
