/*
 * Checks how pump_lines cuts a byte stream into lines and how LineQueue holds readers back. The
 * framing tests script the reads as a list of chunks, run pump_lines to its end on the test's own
 * thread, and only then drain the queue and compare the lines and the end reason. The last test
 * leaves pump_lines out and blocks real threads in push, releasing one by popping and the other by
 * closing the queue.
 */
#include "morva-mcp/line_reader.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace morva::mcp {
namespace {

// The lines `chunks` make when read one chunk a read, as "text" or "<oversized>", and how the reader ended.
struct Framed {
  std::vector<std::string> lines;
  ReadEnd end;
};

Framed frame(const std::vector<std::string>& chunks) {
  // Nothing is popped before pump_lines returns, so a push that had to wait for room in this queue
  // would hang the test.
  LineQueue queue;
  std::size_t next = 0;
  const ReadEnd end = pump_lines(
      [&](char* buffer, std::size_t size) -> base::Result<std::size_t> {
        // A read of 0 bytes means the end of input, so an empty string among the chunks would end
        // the reading early too.
        if (next == chunks.size()) return 0;
        const std::string& chunk = chunks[next++];
        EXPECT_LE(chunk.size(), size) << "the reader reads at most its buffer";
        chunk.copy(buffer, chunk.size());
        return chunk.size();
      },
      queue, 7);
  Framed framed{{}, end};
  for (InputLine& line : queue.take_all()) {
    EXPECT_EQ(line.session, 7u);
    framed.lines.push_back(line.oversized ? "<oversized>" : line.text);
  }
  return framed;
}

TEST(LineReaderTest, LinesAreCutAcrossReadsWithTheirLineEndsRemoved) {
  const struct {
    std::vector<std::string> chunks;
    std::vector<std::string> lines;
  } cases[] = {
      {{"a\nb\r\n"}, {"a", "b"}},
      {{"a", "b", "\r", "\nc"}, {"ab", "c"}},            // a line split across reads; the last one unterminated
      {{"\n\n"}, {"", ""}},                              // empty lines are lines
      {{"x\r\r\n"}, {"x\r"}},                            // only one "\r" goes
      {{"caf\xc3", "\xa9\n"}, {"caf\xc3\xa9"}},          // a character split across reads
      {{}, {}},
  };
  for (const auto& c : cases) {
    const Framed framed = frame(c.chunks);
    EXPECT_EQ(framed.lines, c.lines) << c.chunks.size();
    EXPECT_EQ(framed.end, ReadEnd::EndOfInput);
  }
}

TEST(LineReaderTest, TextThatIsNotUtf8EndsTheSessionAfterTheLinesBeforeIt) {
  // The bytes ff and fe never occur in UTF-8. "ok" was complete before them and is kept; "never"
  // is valid text but comes too late.
  const Framed framed = frame({"ok\n\xff\xfe\nnever\n"});
  EXPECT_EQ(framed.lines, (std::vector<std::string>{"ok"}));
  EXPECT_EQ(framed.end, ReadEnd::InvalidUtf8);
  EXPECT_EQ(frame({"tail \xc3"}).end, ReadEnd::InvalidUtf8) << "an unterminated last line is checked too";
}

TEST(LineReaderTest, ALineOverTheLimitIsSkippedToItsEndAndReportedOnce) {
  std::vector<std::string> chunks = {"{\n"};
  const std::size_t ten_megabytes = 10 * 1024 * 1024;
  for (std::size_t sent = 0; sent < ten_megabytes; sent += kReadBufferBytes) chunks.emplace_back(kReadBufferBytes, 'x');
  chunks.emplace_back("\nping\n");
  // Exactly at the limit, with and without the "\r" before its "\n", a line is kept.
  std::string at_limit(kLongestLineBytes, 'y');
  for (std::size_t at = 0; at < at_limit.size(); at += kReadBufferBytes) chunks.push_back(at_limit.substr(at, kReadBufferBytes));
  chunks.emplace_back("\r\n");
  ::testing::internal::CaptureStderr();
  const Framed framed = frame(chunks);
  const std::string log = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(framed.lines.size(), 4u);
  EXPECT_EQ(framed.lines[0], "{");
  EXPECT_EQ(framed.lines[1], "<oversized>");
  EXPECT_EQ(framed.lines[2], "ping");
  EXPECT_EQ(framed.lines[3].size(), kLongestLineBytes);
  // All of stderr is compared, so a second warning during later reads of the same line would fail
  // here.
  EXPECT_EQ(log, std::string(kOversizedLineWarning) + "\n");

  chunks = {std::string(kReadBufferBytes, 'z')};
  // With the first chunk this makes 601 full reads without a line end, so only the end of input
  // closes the line.
  for (int i = 0; i < 600; ++i) chunks.emplace_back(kReadBufferBytes, 'z');
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(frame(chunks).lines, (std::vector<std::string>{"<oversized>"})) << "also without a last \"\\n\"";
  (void)::testing::internal::GetCapturedStderr();
}

TEST(LineReaderTest, ReadersWaitWhileTheQueueHoldsItsLimit) {
  LineQueue queue(10);
  queue.add_reader();
  // Ten bytes fill the limit of 10 exactly, so the next push has to wait.
  ASSERT_TRUE(queue.push({.text = "0123456789"}));
  std::atomic<bool> pushed{false};
  std::thread reader([&] {
    pushed = queue.push({.text = "next"});
    queue.reader_done();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(pushed) << "the reader waits for room";
  InputLine line;
  ASSERT_EQ(queue.pop_for(std::chrono::milliseconds(10), line), LineQueue::Wait::Line);
  EXPECT_EQ(line.text, "0123456789");
  // The first pop made room for the waiting push; five seconds is an upper bound, not a delay.
  ASSERT_EQ(queue.pop_for(std::chrono::seconds(5), line), LineQueue::Wait::Line);
  EXPECT_EQ(line.text, "next");
  reader.join();
  EXPECT_EQ(queue.pop_for(std::chrono::seconds(5), line), LineQueue::Wait::Ended) << "its one reader is done";

  LineQueue closing(1);
  closing.add_reader();
  // An empty queue takes a line longer than its limit, here 4 bytes against 1.
  ASSERT_TRUE(closing.push({.text = "full"}));
  std::thread blocked([&] { EXPECT_FALSE(closing.push({.text = "dropped"})); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  closing.close();
  blocked.join();
  // After close the pop reports the end instead of handing out "full", which was never popped.
  EXPECT_EQ(closing.pop_for(std::chrono::milliseconds(1), line), LineQueue::Wait::Ended);
}

}  // namespace
}  // namespace morva::mcp
