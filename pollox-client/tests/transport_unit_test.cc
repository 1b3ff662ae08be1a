// The pieces of the transports and the session that need no network: endpoint URLs, the event-stream decoder,
// cursor keeping, the reconnect back-off and the bounded queue.
#include <gtest/gtest.h>

#include "pollox-client/client.h"
#include "pollox-client/session.h"
#include "pollox-client/sse_transport.h"
#include "pollox-client/tests/test_support.h"
#include "pollox-client/websocket_transport.h"

namespace pollox {
namespace {

using testing::run_on;

TEST(PushEndpoints, WebSocketUrlKeepsHostPortAndPrefixAndNeverDefaultsToPlainText) {
  EXPECT_EQ(websocket_url("http://127.0.0.1:4000/p"), "ws://127.0.0.1:4000/p/rps");
  EXPECT_EQ(websocket_url("https://h.example/x"), "wss://h.example/x/rps");
  EXPECT_EQ(websocket_url("ws://localhost:1"), "ws://localhost:1/rps");
  EXPECT_EQ(websocket_url("wss://h"), "wss://h/rps");
  // Without a scheme the encrypted one: the token must not travel in clear.
  EXPECT_EQ(websocket_url("h.example:8443/p"), "wss://h.example:8443/p/rps");
}

TEST(PushEndpoints, SseUrlCarriesIdChannelsAndTheSmallestCursorButNeverTheToken) {
  ConnectParams params;
  params.server_url = "https://h/p";
  params.client_id = *Uuid::parse("0f8fad5b-d9cb-469f-a165-70867728950e");
  params.token = "secret";
  EXPECT_EQ(sse_url(params, std::nullopt), "https://h/p/rps/sse?client_id=0f8fad5b-d9cb-469f-a165-70867728950e");
  params.channels = {PushChannel::Ui, PushChannel::Speech};
  params.cursors = {{PushChannel::Ui, 3}, {PushChannel::Speech, 9}};
  EXPECT_EQ(sse_url(params, min_resume_cursor(params.cursors)),
            "https://h/p/rps/sse?client_id=0f8fad5b-d9cb-469f-a165-70867728950e"
            "&capabilities=ui,speech&channels=ui,speech&resume_cursor=3");
  EXPECT_EQ(max_resume_cursor(params.cursors), 9u);
  EXPECT_EQ(min_resume_cursor({}), std::nullopt);
}

std::vector<std::string> decode_in_pieces(std::string_view stream, const std::vector<std::size_t>& cuts) {
  SseDecoder decoder;
  std::vector<std::string> out;
  std::size_t start = 0;
  for (std::size_t cut : cuts) {
    for (auto& data : decoder.feed(stream.substr(start, cut - start))) out.push_back(std::move(data));
    start = cut;
  }
  for (auto& data : decoder.feed(stream.substr(start))) out.push_back(std::move(data));
  return out;
}

TEST(PushSseDecoder, PiecesCutAnywhereGiveTheEventsOfTheWholeStream) {
  const std::string stream =
      ": comment\r\n"
      "event: frame\r\n"
      "data:   {\"channel\":\"ui\",\"payload\":\"caf\xC3\xA9\"}\r\r\n"
      "\r\n"
      "id: 7\n"
      "data: {\"a\":\n"
      "data:1}\n"
      "\n"
      "event: other\n"
      "data: dropped\n"
      "\n"
      "\n"
      "data: never ended";
  const std::vector<std::string> whole = decode_in_pieces(stream, {});
  ASSERT_EQ(whole, (std::vector<std::string>{"{\"channel\":\"ui\",\"payload\":\"caf\xC3\xA9\"}", "{\"a\":\n1}"}));
  // Every single cut point, the middle of "é" and of "\r\n" included.
  for (std::size_t cut = 1; cut < stream.size(); ++cut) {
    EXPECT_EQ(decode_in_pieces(stream, {cut}), whole) << "cut at " << cut;
  }
  std::vector<std::size_t> every_byte;
  for (std::size_t i = 1; i < stream.size(); ++i) every_byte.push_back(i);
  EXPECT_EQ(decode_in_pieces(stream, every_byte), whole);
  // Ill-formed bytes become U+FFFD.
  EXPECT_EQ(decode_in_pieces("data: a\xFF" "b\n\n", {8}), (std::vector<std::string>{"a\xEF\xBF\xBD" "b"}));
}

TEST(PushSseDecoder, AnEndlessLineOrEventSpendsTheDecoder) {
  // A line that never ends, fed in pieces: the decoder holds at most the bound, then gives up.
  SseDecoder line;
  const std::string piece(std::size_t{1} << 20, 'x');
  EXPECT_TRUE(line.feed("data: kept\n\ndata: ").size() == 1);
  for (std::size_t fed = 0; fed <= kMaxSseEventBytes; fed += piece.size()) {
    EXPECT_TRUE(line.feed(piece).empty());
  }
  EXPECT_TRUE(line.overflowed());
  EXPECT_TRUE(line.feed("\n\ndata: after\n\n").empty());

  // An event made of many short data lines that together outgrow the bound; the event before it still arrives.
  SseDecoder event;
  const std::string data_line = "data: " + std::string(1023, 'y') + "\n";
  std::string stream = "data: first\n\n";
  for (std::size_t total = 0; total <= kMaxSseEventBytes; total += 1024) stream += data_line;
  stream += "\n";
  EXPECT_EQ(event.feed(stream), (std::vector<std::string>{"first"}));
  EXPECT_TRUE(event.overflowed());

  // Exactly at the bound is still an event.
  SseDecoder exact;
  const std::string full = "data: " + std::string(kMaxSseEventBytes, 'z') + "\n\n";
  const auto events = exact.feed(full);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].size(), kMaxSseEventBytes);
  EXPECT_FALSE(exact.overflowed());
}

TEST(PushSession, CursorsAdvanceReportGapsAndKeepTheLargest) {
  CursorMap cursors;
  const auto frame = [](PushChannel channel, std::optional<std::uint64_t> cursor) {
    return Frame{channel, cursor, Json(nullptr), std::nullopt};
  };
  EXPECT_FALSE(record_cursor(cursors, frame(PushChannel::Ui, 1)));
  EXPECT_FALSE(record_cursor(cursors, frame(PushChannel::Ui, 2)));
  const auto gap = record_cursor(cursors, frame(PushChannel::Ui, 5));
  ASSERT_TRUE(gap);
  EXPECT_EQ(gap->expected, 3u);
  EXPECT_EQ(gap->got, 5u);
  EXPECT_FALSE(record_cursor(cursors, frame(PushChannel::Ui, 4)));
  EXPECT_FALSE(record_cursor(cursors, frame(PushChannel::Ui, 5)));
  EXPECT_FALSE(record_cursor(cursors, frame(PushChannel::Ui, std::nullopt)));
  // A channel's first cursor is taken as it comes, and channels are independent.
  EXPECT_FALSE(record_cursor(cursors, frame(PushChannel::Speech, 7)));
  EXPECT_EQ(cursors, (CursorMap{{PushChannel::Ui, 5}, {PushChannel::Speech, 7}}));
}

TEST(PushSession, BackOffDoublesToItsCapWithAQuarterOfJitterEitherWay) {
  const ReconnectPolicy policy;  // 100 ms, doubling, 30 s cap, jitter
  const std::pair<std::int64_t, std::int64_t> bounds[] = {{75, 125}, {150, 250}, {300, 500}, {600, 1000}};
  for (std::uint32_t failures = 0; failures < 4; ++failures) {
    EXPECT_EQ(reconnect_delay(policy, failures, [] { return 0.0; }).count(), bounds[failures].first);
    EXPECT_EQ(reconnect_delay(policy, failures, [] { return 0.999999; }).count(), bounds[failures].second - 1);
  }
  EXPECT_EQ(reconnect_delay(policy, 9, [] { return 0.5; }).count(), 30000);
  EXPECT_EQ(reconnect_delay(policy, 200, [] { return 0.5; }).count(), 30000);
  ReconnectPolicy steady = policy;
  steady.jitter = false;
  EXPECT_EQ(reconnect_delay(steady, 3, [] { return 0.0; }).count(), 800);
}

TEST(PushQueue, SendersWaitWhileFullAndSeeTheReceiverGo) {
  Runtime runtime("test-queue");
  auto [sender, receiver] = make_queue<int>(2);
  EXPECT_EQ(sender.try_send(1), TrySend::Sent);
  EXPECT_EQ(sender.try_send(2), TrySend::Sent);
  EXPECT_EQ(sender.try_send(3), TrySend::Full);
  // A waiting send goes in once the receiver takes one.
  const auto order = run_on(runtime, [&]() -> Task<std::vector<int>> {
    std::vector<int> got;
    asio::co_spawn(co_await asio::this_coro::executor, [](QueueSender<int> s) -> Task<void> {
      co_await s.send(3);
    }(sender), asio::detached);
    for (int i = 0; i < 3; ++i) got.push_back(*co_await receiver.recv());
    co_return got;
  });
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
  // The signal wins over an empty queue; the queue ends once every sender is gone.
  Notify shutdown;
  shutdown.notify();
  EXPECT_TRUE(run_on(runtime, [&]() -> Task<bool> { co_return (co_await receiver.recv_or(&shutdown)).signalled; }));
  sender.release();
  EXPECT_FALSE(run_on(runtime, [&]() -> Task<bool> { co_return (co_await receiver.recv()).has_value(); }));
  receiver.close();
}

}  // namespace
}  // namespace pollox
