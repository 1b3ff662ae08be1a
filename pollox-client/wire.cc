#include "pollox-client/wire.h"

#include <type_traits>

#include "morva-base/debug_form.h"
#include "morva-base/json/codec.h"
#include "morva-base/json/text.h"
#include "morva-base/overloaded.h"

namespace pollox {

namespace json = morva::base::json;
using morva::base::fail;
using morva::base::Presence;
using morva::base::Result;

std::optional<PushChannel> channel_from_wire_name(std::string_view name) {
  for (std::size_t i = 0; i < kChannelWireNames.size(); ++i) {
    if (kChannelWireNames[i] == name) return static_cast<PushChannel>(i);
  }
  return std::nullopt;
}

// ---- The protocol's own value forms, found by the codec through argument-dependent lookup ----

Result<void> read_json(const Json& value, PushChannel& out) {
  if (!value.is_string()) return std::unexpected(json::invalid_type(value, "a channel name"));
  const auto& name = value.get_ref<const std::string&>();
  const auto channel = channel_from_wire_name(name);
  if (!channel) return fail(morva::base::unknown_variant_message(name, kChannelWireNames));
  out = *channel;
  return {};
}
Json write_json(PushChannel channel) { return Json(std::string(wire_name(channel))); }

Result<void> read_json(const Json& value, Uuid& out) {
  if (!value.is_string()) return std::unexpected(json::invalid_type(value, "a UUID string"));
  const auto id = Uuid::parse(value.get_ref<const std::string&>());
  if (!id) return std::unexpected(json::invalid_value(json::found(value), "a UUID"));
  out = *id;
  return {};
}
Json write_json(const Uuid& id) { return Json(id.to_string()); }

// Channel names to cursors; a channel named twice keeps its later value.
Result<void> read_json(const Json& value, CursorMap& out) {
  if (!value.is_object()) return std::unexpected(json::invalid_type(value, "a map"));
  out.clear();
  for (const auto& [name, cursor] : *value.get_ptr<const Json::object_t*>()) {
    const auto channel = channel_from_wire_name(name);
    if (!channel) return fail(morva::base::unknown_variant_message(name, kChannelWireNames));
    std::uint64_t position = 0;
    MORVA_TRY(json::read_json(cursor, position));
    out.insert_or_assign(*channel, position);
  }
  return {};
}
Json write_json(const CursorMap& cursors) {
  Json object = Json::object();
  for (const auto& [channel, cursor] : cursors) object[std::string(wire_name(channel))] = cursor;
  return object;
}

namespace {

// A frame's payload: any JSON value, held as read.
struct AnyValue {
  [[nodiscard]] Result<void> read(const Json& value, Json& out) const {
    out = value;
    return {};
  }
  [[nodiscard]] Json write(const Json& value) const { return value; }
};

}  // namespace

constexpr auto describe(std::type_identity<Frame>) {
  using morva::base::field;
  return morva::base::record<Frame>(
      "Frame", field("channel", &Frame::channel), field("cursor", &Frame::cursor, Presence::DefaultOmitted),
      field("payload", &Frame::payload, Presence::Required, AnyValue{}),
      field("client_id", &Frame::client_id, Presence::DefaultOmitted));
}

namespace op {

using morva::base::field;
using morva::base::record;
constexpr auto describe(std::type_identity<Auth>) {
  return record<Auth>("Auth", field("client_id", &Auth::client_id),
                      field("token", &Auth::token, Presence::DefaultOmitted),
                      field("capabilities", &Auth::capabilities, Presence::DefaultOmitted),
                      field("resume_cursor", &Auth::resume_cursor, Presence::DefaultOmitted),
                      field("resume_cursors", &Auth::resume_cursors, Presence::DefaultOmitted));
}
constexpr auto describe(std::type_identity<AuthOk>) {
  return record<AuthOk>("AuthOk", field("resume_cursor", &AuthOk::resume_cursor, Presence::Default),
                        field("resume_cursors", &AuthOk::resume_cursors, Presence::DefaultOmitted));
}
constexpr auto describe(std::type_identity<Error>) {
  return record<Error>("Error", field("message", &Error::message));
}
constexpr auto describe(std::type_identity<Slow>) {
  return record<Slow>("Slow", field("window", &Slow::window, Presence::DefaultOmitted));
}
constexpr auto describe(std::type_identity<Ack>) {
  return record<Ack>("Ack", field("channel", &Ack::channel), field("cursor", &Ack::cursor));
}
constexpr auto describe(std::type_identity<ResumeRequired>) {
  return record<ResumeRequired>("ResumeRequired", field("channel", &ResumeRequired::channel),
                                field("from_cursor", &ResumeRequired::from_cursor));
}
constexpr auto describe(std::type_identity<Subscribe>) {
  return record<Subscribe>("Subscribe", field("channels", &Subscribe::channels, Presence::DefaultOmitted));
}
constexpr auto describe(std::type_identity<Unsubscribe>) {
  return record<Unsubscribe>("Unsubscribe", field("channels", &Unsubscribe::channels, Presence::DefaultOmitted));
}
constexpr auto describe(std::type_identity<Health>) {
  return record<Health>("Health", field("status", &Health::status),
                        field("detail", &Health::detail, Presence::DefaultOmitted));
}
constexpr auto describe(std::type_identity<Features>) {
  return record<Features>("Features", field("supported", &Features::supported, Presence::DefaultOmitted),
                          field("requested", &Features::requested, Presence::DefaultOmitted));
}
constexpr auto describe(std::type_identity<Goodbye>) {
  return record<Goodbye>("Goodbye", field("reason", &Goodbye::reason, Presence::DefaultOmitted));
}

}  // namespace op

// ---- Reading ----

Result<Frame> decode_frame(const Json& value) {
  // Only the object form: an array that happens to line up with the fields is not a frame.
  if (!value.is_object()) return std::unexpected(json::invalid_type(value, "struct Frame"));
  Frame frame;
  MORVA_TRY(json::read_record_object(value, frame, describe(std::type_identity<Frame>{})));
  return frame;
}

Result<Frame> decode_frame_text(std::string_view text) {
  MORVA_TRY_ASSIGN(const Json value, json::parse_json_text(text, json::RepeatedKeys::Keep));
  return decode_frame(value);
}

Result<SystemOp> decode_system_op(const Json& value) {
  static constexpr std::string_view kTypeName = "internally tagged enum SystemOp";
  if (!value.is_object()) return std::unexpected(json::invalid_type(value, kTypeName));
  MORVA_TRY_ASSIGN(const json::TaggedContent content,
                   json::read_tagged(value, "op", kSystemOpNames, kTypeName, /*by_index=*/false));
  SystemOp op;
  MORVA_TRY(json::read_alternative(content.tag, content.rest, op));
  return op;
}

Result<SystemOp> decode_system_op_text(std::string_view text) {
  MORVA_TRY_ASSIGN(const Json value, json::parse_json_text(text, json::RepeatedKeys::Keep));
  return decode_system_op(value);
}

namespace {

// A frame on the system channel carries an operation when its payload reads as one.
DecodedMessage unwrap_system_frame(Frame frame) {
  if (frame.channel == PushChannel::System) {
    if (auto op = decode_system_op(frame.payload)) return std::move(*op);
  }
  return frame;
}

}  // namespace

namespace {

// Reads a frame out of a parsed text that is not needed afterwards: the payload is moved, not copied.
Result<Frame> take_frame(Json& value) {
  Json payload;
  Json* member = nullptr;
  if (value.is_object()) {
    for (auto& [key, held] : *value.get_ptr<Json::object_t*>()) {
      if (key == "payload") {
        member = &held;
        break;
      }
    }
  }
  if (member) payload = std::exchange(*member, Json());
  auto frame = decode_frame(value);
  if (member && frame) {
    frame->payload = std::move(payload);
  } else if (member) {
    *member = std::move(payload);  // the text is read again as an operation
  }
  return frame;
}

}  // namespace

Result<DecodedMessage> classify_inbound_text(std::string_view text) {
  MORVA_TRY_ASSIGN(Json value, json::parse_json_text(text, json::RepeatedKeys::Keep));
  auto frame = take_frame(value);
  if (frame) return unwrap_system_frame(std::move(*frame));
  auto op = decode_system_op(value);
  if (!op) {
    return fail(morva::base::Error("neither a frame nor a system operation", std::move(frame).error()));
  }
  return DecodedMessage(std::move(*op));
}

Result<DecodedMessage> classify_frame_text(std::string_view text) {
  MORVA_TRY_ASSIGN(Json value, json::parse_json_text(text, json::RepeatedKeys::Keep));
  MORVA_TRY_ASSIGN(Frame frame, take_frame(value));
  return unwrap_system_frame(std::move(frame));
}

// ---- Writing ----

namespace {

Result<std::string> strict_text(const Json& value) {
  try {
    return value.dump();
  } catch (const nlohmann::json::exception& e) {
    return fail(e.what());
  }
}

}  // namespace

Result<std::string> encode_frame(const Frame& frame) {
  return strict_text(json::write_record(frame, describe(std::type_identity<Frame>{})));
}

Result<std::string> encode_system_op(const SystemOp& op) {
  return strict_text(json::write_alternative("op", kSystemOpNames, op));
}

std::string encode_ack_body(const Uuid& client_id, PushChannel channel, std::uint64_t cursor) {
  Json body = Json::object();
  body["client_id"] = client_id.to_string();
  body["channel"] = std::string(wire_name(channel));
  body["cursor"] = cursor;
  return body.dump();
}

// ---- Debug forms ----

void write_debug(morva::base::DebugWriter& out, PushChannel channel) { out.raw(display_name(channel)); }
void write_debug(morva::base::DebugWriter& out, const Uuid& id) { out.raw(id.to_string()); }
void write_debug(morva::base::DebugWriter& out, const CursorMap& cursors) {
  morva::base::write_debug_map(
      out, cursors, [](morva::base::DebugWriter& o, PushChannel c) { write_debug(o, c); },
      [](morva::base::DebugWriter& o, std::uint64_t cursor) { o.unsigned_integer(cursor); });
}

namespace {

template <class T>
void write_channels(morva::base::DebugRecord& record, std::string_view name, const std::vector<T>& values) {
  record.field_with(name, [&](morva::base::DebugWriter& o) {
    morva::base::write_debug_list(o, values, [](morva::base::DebugWriter& w, const T& v) { write_debug(w, v); });
  });
}

void write_op(morva::base::DebugWriter& out, const SystemOp& value) {
  using morva::base::DebugRecord;
  const std::string_view name = variant_name(value);
  std::visit(morva::base::Overloaded{
                 [&](const op::Auth& v) {
                   DebugRecord r(out, name);
                   r.field("client_id", v.client_id);
                   r.field_with("token", [&](morva::base::DebugWriter& o) {
                     morva::base::write_debug_optional(o, v.token.has_value(),
                                                       [](morva::base::DebugWriter& w) { w.raw("<redacted>"); });
                   });
                   write_channels(r, "capabilities", v.capabilities);
                   r.field("resume_cursor", v.resume_cursor).field("resume_cursors", v.resume_cursors).finish();
                 },
                 [&](const op::AuthOk& v) {
                   DebugRecord(out, name)
                       .field("resume_cursor", v.resume_cursor)
                       .field("resume_cursors", v.resume_cursors)
                       .finish();
                 },
                 [&](const op::Error& v) { DebugRecord(out, name).field("message", v.message).finish(); },
                 [&](const op::Ping&) { out.raw(name); },
                 [&](const op::Pong&) { out.raw(name); },
                 [&](const op::Slow& v) { DebugRecord(out, name).field("window", v.window).finish(); },
                 [&](const op::Ack& v) { DebugRecord(out, name).field("channel", v.channel).field("cursor", v.cursor).finish(); },
                 [&](const op::ResumeRequired& v) {
                   DebugRecord(out, name).field("channel", v.channel).field("from_cursor", v.from_cursor).finish();
                 },
                 [&](const op::Subscribe& v) {
                   DebugRecord r(out, name);
                   write_channels(r, "channels", v.channels);
                   r.finish();
                 },
                 [&](const op::Unsubscribe& v) {
                   DebugRecord r(out, name);
                   write_channels(r, "channels", v.channels);
                   r.finish();
                 },
                 [&](const op::Health& v) { DebugRecord(out, name).field("status", v.status).field("detail", v.detail).finish(); },
                 [&](const op::Features& v) {
                   DebugRecord(out, name).field("supported", v.supported).field("requested", v.requested).finish();
                 },
                 [&](const op::Goodbye& v) { DebugRecord(out, name).field("reason", v.reason).finish(); },
             },
             value);
}

}  // namespace

std::string_view variant_name(const SystemOp& op) {
  static constexpr std::array<std::string_view, 13> kVariantNames{
      "Auth", "AuthOk", "Error",     "Ping",   "Pong",     "Slow",   "Ack", "ResumeRequired",
      "Subscribe", "Unsubscribe", "Health", "Features", "Goodbye"};
  return kVariantNames[op.index()];
}

std::string debug_text(const SystemOp& op) {
  morva::base::StringDebugSink sink;
  morva::base::DebugWriter out(sink);
  write_op(out, op);
  return std::move(sink.text);
}

}  // namespace pollox
