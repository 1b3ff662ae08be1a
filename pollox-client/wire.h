// The push protocol's messages: the six channels, data frames and system operations, their exact JSON text,
// the body of an HTTP acknowledgement, and the rule that sorts an inbound message text into a frame or an
// operation. Reading is strict: a key given twice, a missing required key, a value of the wrong kind, a number
// that is not an unsigned integer of the field's width, an unknown channel or operation name refuse the whole
// message; keys a record does not name are passed over. Texts are UTF-8 JSON written compactly.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "morva-base/error.h"
#include "morva-base/json/json.h"
#include "pollox-client/uuid.h"

namespace pollox {

using Json = morva::base::json::Json;

// The logical channels. Each has a wire name (in JSON, exact and case-sensitive) and a display name (in logs).
enum class PushChannel : std::uint8_t { Ui, Rtc, Presence, Devtools, Speech, System };

inline constexpr std::array<std::string_view, 6> kChannelWireNames{"ui",       "rtc",    "presence",
                                                                   "devtools", "speech", "system"};
inline constexpr std::array<std::string_view, 6> kChannelDisplayNames{"Ui",       "Rtc",    "Presence",
                                                                      "Devtools", "Speech", "System"};

[[nodiscard]] constexpr std::string_view wire_name(PushChannel channel) {
  return kChannelWireNames[static_cast<std::size_t>(channel)];
}
[[nodiscard]] constexpr std::string_view display_name(PushChannel channel) {
  return kChannelDisplayNames[static_cast<std::size_t>(channel)];
}
[[nodiscard]] std::optional<PushChannel> channel_from_wire_name(std::string_view name);

// The last cursor seen (or the position to resume from) per channel.
using CursorMap = std::map<PushChannel, std::uint64_t>;

// One data message for a channel; `cursor` is the server's sequence position of the frame on that channel.
struct Frame {
  PushChannel channel = PushChannel::Ui;
  std::optional<std::uint64_t> cursor;
  Json payload;
  std::optional<Uuid> client_id;

  friend bool operator==(const Frame&, const Frame&) = default;
};

// The control operations, each an alternative of SystemOp; in JSON an object whose "op" names it.
namespace op {
struct Auth {
  Uuid client_id;
  std::optional<std::string> token;
  std::vector<PushChannel> capabilities;
  std::optional<std::uint64_t> resume_cursor;
  CursorMap resume_cursors;
  friend bool operator==(const Auth&, const Auth&) = default;
};
struct AuthOk {
  std::uint64_t resume_cursor = 0;
  CursorMap resume_cursors;
  friend bool operator==(const AuthOk&, const AuthOk&) = default;
};
struct Error {
  std::string message;
  friend bool operator==(const Error&, const Error&) = default;
};
struct Ping {
  friend bool operator==(const Ping&, const Ping&) = default;
};
struct Pong {
  friend bool operator==(const Pong&, const Pong&) = default;
};
struct Slow {
  std::optional<std::uint32_t> window;
  friend bool operator==(const Slow&, const Slow&) = default;
};
struct Ack {
  PushChannel channel = PushChannel::Ui;
  std::uint64_t cursor = 0;
  friend bool operator==(const Ack&, const Ack&) = default;
};
struct ResumeRequired {
  PushChannel channel = PushChannel::Ui;
  std::uint64_t from_cursor = 0;
  friend bool operator==(const ResumeRequired&, const ResumeRequired&) = default;
};
struct Subscribe {
  std::vector<PushChannel> channels;
  friend bool operator==(const Subscribe&, const Subscribe&) = default;
};
struct Unsubscribe {
  std::vector<PushChannel> channels;
  friend bool operator==(const Unsubscribe&, const Unsubscribe&) = default;
};
struct Health {
  std::string status;
  std::optional<std::string> detail;
  friend bool operator==(const Health&, const Health&) = default;
};
struct Features {
  std::vector<std::string> supported;
  std::vector<std::string> requested;
  friend bool operator==(const Features&, const Features&) = default;
};
struct Goodbye {
  std::optional<std::string> reason;
  friend bool operator==(const Goodbye&, const Goodbye&) = default;
};
}  // namespace op

// In the order of their "op" names below.
using SystemOp = std::variant<op::Auth, op::AuthOk, op::Error, op::Ping, op::Pong, op::Slow, op::Ack,
                              op::ResumeRequired, op::Subscribe, op::Unsubscribe, op::Health, op::Features,
                              op::Goodbye>;
inline constexpr std::array<std::string_view, 13> kSystemOpNames{
    "auth", "auth_ok", "error",     "ping",   "pong",     "slow",   "ack", "resume_required",
    "subscribe", "unsubscribe", "health", "features", "goodbye"};

// What an inbound message text is.
using DecodedMessage = std::variant<Frame, SystemOp>;

// ---- Reading ----

[[nodiscard]] morva::base::Result<Frame> decode_frame(const Json& value);
[[nodiscard]] morva::base::Result<Frame> decode_frame_text(std::string_view text);
// From a parsed value too: the payload of a system-channel frame.
[[nodiscard]] morva::base::Result<SystemOp> decode_system_op(const Json& value);
[[nodiscard]] morva::base::Result<SystemOp> decode_system_op_text(std::string_view text);

// An inbound message text: a frame if it reads as one, else a system operation; a frame on the system channel
// whose payload reads as an operation is that operation. Fails when the text is neither.
[[nodiscard]] morva::base::Result<DecodedMessage> classify_inbound_text(std::string_view text);
// The same for a transport that carries only frames (server-sent events): an operation arrives only as the
// payload of a system-channel frame.
[[nodiscard]] morva::base::Result<DecodedMessage> classify_frame_text(std::string_view text);

// ---- Writing ----
// A string holding ill-formed UTF-8 cannot be written as JSON text: the message fails and is not sent.

[[nodiscard]] morva::base::Result<std::string> encode_frame(const Frame& frame);
[[nodiscard]] morva::base::Result<std::string> encode_system_op(const SystemOp& op);
// The acknowledgement endpoint's body: {"client_id", "channel", "cursor"} in that order.
[[nodiscard]] std::string encode_ack_body(const Uuid& client_id, PushChannel channel, std::uint64_t cursor);

// The operation for logs and error texts: its variant name and fields ("Ack { channel: Speech, cursor: 3 }"),
// channels by display name; an auth token's text is never shown, only whether there is one.
[[nodiscard]] std::string debug_text(const SystemOp& op);
// The operation's variant name alone ("AuthOk").
[[nodiscard]] std::string_view variant_name(const SystemOp& op);

}  // namespace pollox
