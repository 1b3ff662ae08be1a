// The push wire format: strict reading, writing in field order with the absent members left out, the sorting of
// inbound texts into frames and operations, and the texts that reach logs.
#include <gtest/gtest.h>

#include "pollox-client/records.h"
#include "pollox-client/wire.h"

namespace pollox {
namespace {

const Uuid kClient = *Uuid::parse("0f8fad5b-d9cb-469f-a165-70867728950e");

TEST(PushWire, ReadsOperationsByTheirOpAndIgnoresUnknownKeys) {
  EXPECT_EQ(decode_system_op_text(R"({"op":"ping","x":1})").value(), SystemOp(op::Ping{}));
  EXPECT_EQ(decode_system_op_text(R"({"x":[1],"op":"ping"})").value(), SystemOp(op::Ping{}));
  const auto ok = decode_system_op_text(R"({"op":"auth_ok"})");
  ASSERT_TRUE(ok) << ok.error().message();
  EXPECT_EQ(*ok, SystemOp(op::AuthOk{0, {}}));
  EXPECT_EQ(encode_system_op(*ok).value(), R"({"op":"auth_ok","resume_cursor":0})");
  EXPECT_EQ(decode_system_op_text(R"({"op":"auth_ok","resume_cursors":{"ui":1,"speech":4,"ui":2}})").value(),
            SystemOp(op::AuthOk{0, {{PushChannel::Ui, 2}, {PushChannel::Speech, 4}}}));
  EXPECT_EQ(decode_system_op_text(R"({"op":"auth","client_id":"0f8fad5b-d9cb-469f-a165-70867728950e","resume_cursor":null})")
                .value(),
            SystemOp(op::Auth{kClient, std::nullopt, {}, std::nullopt, {}}));
  EXPECT_EQ(decode_system_op_text(R"({"op":"health","status":"ok","detail":null})").value(),
            SystemOp(op::Health{"ok", std::nullopt}));
}

TEST(PushWire, RefusesWhatTheRecordsDoNotAllow) {
  const char* refused[] = {
      R"({"op":"ack","channel":"speech"})",                              // cursor missing
      R"({"op":"ack","channel":"speech","cursor":"1"})",                 // a string
      R"({"op":"ack","channel":"speech","cursor":-1})",                  // negative
      R"({"op":"ack","channel":"speech","cursor":1.5})",                 // fractional
      R"({"op":"ack","channel":"speech","cursor":18446744073709551616})",  // 2^64
      R"({"op":"ack","channel":"speech","cursor":1,"cursor":2})",        // a repeated key
      R"({"op":"ack","channel":"SPEECH","cursor":1})",                   // channels match exactly
      R"({"op":"slow","window":4294967296})",                            // beyond 32 bits
      R"({"op":"auth"})",                                                // client_id missing
      R"({"op":"auth","client_id":"not-a-uuid"})",
      R"({"op":"launch"})",
      R"({"op":"ping","op":"ping"})",
      R"({"channel":"ui"})",
      R"(["ping"])",
      R"({"op":"error"})",
      "{",
  };
  for (const char* text : refused) EXPECT_FALSE(decode_system_op_text(text)) << text;
  EXPECT_FALSE(decode_frame_text(R"({"channel":"ui","payload":1,"payload":2})"));
  EXPECT_FALSE(decode_frame_text(R"({"channel":"Ui","payload":1})"));
  EXPECT_FALSE(decode_frame_text(R"({"channel":"ui"})"));
  EXPECT_FALSE(decode_frame_text(R"(["ui",null,1,null])"));
}

TEST(PushWire, WritesFieldsInOrderLeavingAbsentOnesOut) {
  EXPECT_EQ(encode_system_op(op::Auth{kClient, std::nullopt, {}, std::nullopt, {}}).value(),
            R"({"op":"auth","client_id":"0f8fad5b-d9cb-469f-a165-70867728950e"})");
  EXPECT_EQ(encode_system_op(op::Auth{kClient, "t", {PushChannel::Ui, PushChannel::Speech}, 9,
                                      {{PushChannel::Speech, 9}}})
                .value(),
            R"({"op":"auth","client_id":"0f8fad5b-d9cb-469f-a165-70867728950e","token":"t",)"
            R"("capabilities":["ui","speech"],"resume_cursor":9,"resume_cursors":{"speech":9}})");
  EXPECT_EQ(encode_system_op(op::Ack{PushChannel::Devtools, 7}).value(), R"({"op":"ack","channel":"devtools","cursor":7})");
  EXPECT_EQ(encode_system_op(op::Subscribe{}).value(), R"({"op":"subscribe"})");
  EXPECT_EQ(encode_system_op(op::Goodbye{}).value(), R"({"op":"goodbye"})");
  EXPECT_EQ(encode_ack_body(kClient, PushChannel::Presence, 3),
            R"({"client_id":"0f8fad5b-d9cb-469f-a165-70867728950e","channel":"presence","cursor":3})");

  // A frame's payload keeps its members' order; a null cursor reads as none and is left out.
  const auto frame = decode_frame_text(R"({"channel": "rtc", "cursor": null, "payload": {"b": 1, "a": [2, {}]}})");
  ASSERT_TRUE(frame) << frame.error().message();
  EXPECT_EQ(frame->cursor, std::nullopt);
  EXPECT_EQ(encode_frame(*frame).value(), R"({"channel":"rtc","payload":{"b":1,"a":[2,{}]}})");
  Frame full{PushChannel::Speech, 4, Json("hi"), kClient};
  EXPECT_EQ(encode_frame(full).value(),
            R"({"channel":"speech","cursor":4,"payload":"hi","client_id":"0f8fad5b-d9cb-469f-a165-70867728950e"})");
  // A string that is not UTF-8 cannot be written, and the message is not sent.
  EXPECT_FALSE(encode_frame(Frame{PushChannel::Ui, std::nullopt, Json("\xff"), std::nullopt}));
}

TEST(PushWire, SortsInboundTextsIntoFramesAndOperations) {
  const auto health = classify_inbound_text(R"({"channel":"system","payload":{"op":"health","status":"ok"}})");
  ASSERT_TRUE(health);
  EXPECT_EQ(std::get<SystemOp>(*health), SystemOp(op::Health{"ok", std::nullopt}));
  const auto plain = classify_inbound_text(R"({"channel":"system","payload":"x"})");
  ASSERT_TRUE(plain);
  EXPECT_EQ(std::get<Frame>(*plain).payload, Json("x"));
  // A text that reads as a frame is one, even with an "op" member.
  EXPECT_TRUE(std::holds_alternative<Frame>(*classify_inbound_text(R"({"op":"ping","channel":"ui","payload":1})")));
  EXPECT_EQ(std::get<SystemOp>(*classify_inbound_text(R"({"op":"pong"})")), SystemOp(op::Pong{}));
  EXPECT_FALSE(classify_inbound_text(R"({"hello":1})"));
  // Over an event stream only frames are carried.
  EXPECT_FALSE(classify_frame_text(R"({"op":"pong"})"));
  EXPECT_TRUE(std::holds_alternative<SystemOp>(
      *classify_frame_text(R"({"channel":"system","payload":{"op":"ack","channel":"ui","cursor":2}})")));
}

TEST(PushWire, LogTextsNameVariantsAndNeverShowTheToken) {
  EXPECT_EQ(debug_text(op::Pong{}), "Pong");
  EXPECT_EQ(debug_text(op::Ack{PushChannel::Speech, 3}), "Ack { channel: Speech, cursor: 3 }");
  const std::string auth = debug_text(op::Auth{kClient, "secret-token", {PushChannel::Ui}, 2, {{PushChannel::Ui, 2}}});
  EXPECT_EQ(auth.find("secret-token"), std::string::npos) << auth;
  EXPECT_EQ(auth,
            "Auth { client_id: 0f8fad5b-d9cb-469f-a165-70867728950e, token: Some(<redacted>), capabilities: [Ui], "
            "resume_cursor: Some(2), resume_cursors: {Ui: 2} }");
  EXPECT_EQ((ConnectError{PushErrorKind::AuthRejected, "bad"}).text(), "auth rejected: bad");
  EXPECT_EQ((ConnectError{PushErrorKind::Transport, "x"}).text(), "transport error: x");
  EXPECT_EQ((ConnectError{PushErrorKind::Timeout, "whatever"}).text(), "timeout");
}

TEST(PushWire, UuidsReadInTheStandardFormsAndWriteHyphenatedLowerCase) {
  for (const char* text : {"0F8FAD5B-D9CB-469F-A165-70867728950E", "0f8fad5bd9cb469fa16570867728950e",
                           "{0f8fad5b-d9cb-469f-a165-70867728950e}", "urn:uuid:0f8fad5b-d9cb-469f-a165-70867728950e"}) {
    const auto id = Uuid::parse(text);
    ASSERT_TRUE(id) << text;
    EXPECT_EQ(*id, kClient) << text;
  }
  for (const char* text : {"", "0f8fad5b-d9cb-469f-a165-70867728950", "0f8fad5b_d9cb-469f-a165-70867728950e",
                           "0f8fad5b-d9cb-469f-a165-70867728950g"}) {
    EXPECT_FALSE(Uuid::parse(text)) << text;
  }
  const Uuid fresh = Uuid::new_v4();
  const std::string text = fresh.to_string();
  EXPECT_EQ(text.size(), 36u);
  EXPECT_EQ(text[14], '4');
  EXPECT_NE(fresh, Uuid::new_v4());
}

}  // namespace
}  // namespace pollox
