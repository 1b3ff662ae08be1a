// The input side of the server's transports: a byte stream cut into lines, and the queue that carries them from a
// reader thread to the thread that answers them.
//
// A line ends at "\n"; the "\n" and one "\r" before it are removed, the rest must be UTF-8 (invalid text ends the
// session as end of input does), and a last line without "\n" still counts. A line longer than 4 MiB is not kept:
// its bytes are skipped to its "\n", and it arrives as an oversized line that is answered with the parse error.
// Readers wait while 16 MiB of lines are queued, so a peer that sends faster than the page answers costs no more.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-base/error.h"

namespace morva::mcp {

inline constexpr std::size_t kReadBufferBytes = 8192;
inline constexpr std::size_t kLongestLineBytes = 4 * 1024 * 1024;
inline constexpr std::size_t kQueuedLineBytes = 16 * 1024 * 1024;

inline constexpr std::string_view kParseErrorLine =
    R"({"jsonrpc":"2.0","id":null,"error":{"code":-32700,"message":"Parse error"}})";
inline constexpr std::string_view kOversizedLineWarning = "mcp: dropped an input line of more than 4194304 bytes";

// One line read, with the session of the peer that sent it (0 for standard input).
struct InputLine {
  std::uint64_t session = 0;
  std::string text;
  // Longer than kLongestLineBytes: its text was dropped.
  bool oversized = false;
};

// Cuts bytes into lines across reads.
class LineFramer {
 public:
  // Takes the next bytes read, handing every finished line to `emit`; false when a line is not UTF-8.
  [[nodiscard]] bool feed(std::string_view bytes, const std::function<void(InputLine)>& emit);
  // At end of input: the unterminated last line, when there is one; false when it is not UTF-8.
  [[nodiscard]] bool finish(const std::function<void(InputLine)>& emit);

 private:
  [[nodiscard]] bool emit_line(const std::function<void(InputLine)>& emit);
  std::string line_;
  bool skipping_ = false;
  bool pending_ = false;  // bytes of an unfinished line were read (a skipped line's too)
};

// Lines from reader threads to the thread that answers them, in arrival order.
class LineQueue {
 public:
  explicit LineQueue(std::size_t byte_limit = kQueuedLineBytes) : byte_limit_(byte_limit) {}

  // Queues a line, first waiting while the queue holds its limit; false (line dropped) once closed.
  bool push(InputLine line);
  // No more lines will be pushed by this reader (each reader ends once; the queue ends with the last).
  void add_reader();
  void reader_done();
  // Closed for good: pushes fail and waiting readers return.
  void close();

  enum class Wait { Line, Timeout, Ended };
  // The next line, waiting at most `timeout`; Ended once every reader is done and the queue is empty.
  [[nodiscard]] Wait pop_for(std::chrono::milliseconds timeout, InputLine& line);
  // Every queued line at once.
  [[nodiscard]] std::vector<InputLine> take_all();
  [[nodiscard]] bool empty() const;

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<InputLine> lines_;
  std::size_t bytes_ = 0;
  std::size_t byte_limit_;
  int readers_ = 0;
  bool closed_ = false;
};

// Why a reader stopped.
enum class ReadEnd { EndOfInput, ReadError, InvalidUtf8, QueueClosed };

// Reads `read` (0 bytes at end of input) through an 8192-byte buffer, framing lines into `queue` under `session`,
// calling `after_line` after each; stops at end of input, a read error, invalid UTF-8 or a closed queue.
ReadEnd pump_lines(const std::function<base::Result<std::size_t>(char*, std::size_t)>& read, LineQueue& queue,
                   std::uint64_t session, const std::function<void()>& after_line = {});

// The reader of `mcp-stdio`: standard input into the queue until it ends, then the reader is done.
void pump_stdin_lines(LineQueue& queue);

}  // namespace morva::mcp
