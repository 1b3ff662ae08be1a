// The text codecs' natives: decoding through the decoders of text_decoder.h, with each realm's streams kept by id,
// and the UTF-8 encoder writing straight into the result's buffer.
#include <unicode/ucnv.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>

#include "morva-base/encoding_labels.h"
#include "morva-base/text.h"
#include "morva-js/dom_shim/web_data/native_buffers.h"
#include "morva-js/dom_shim/web_data/text_decoder.h"
#include "morva-js/dom_shim/web_data/web_data_natives.h"

namespace morva::js {

namespace {

using base::TextEncoding;

// The per-realm table: streaming decoders by id, and one idle ICU converter per encoding for whole decodes.
struct DecoderTable {
  // Keyed by the number the script passes as the id. An entry is stored after a successful
  // streaming piece and goes when the stream ends, fails, changes encoding or is released.
  std::unordered_map<double, DecoderState> streams;
  // A converter is moved out while a decode or stream holds it, so two streams never share one
  // converter's state.
  std::unordered_map<TextEncoding, Converter> idle_converters;
};

std::string lower_name(TextEncoding encoding) { return base::ascii_lowercase(base::encoding_name(encoding)); }

// The explicit length keeps embedded NULs, and kNormal makes the engine copy the units, so `text`
// may die after the call. The narrow form is read as Latin-1, one unit per byte. The result is
// empty when the text exceeds the engine's string limit.
v8::MaybeLocal<v8::String> v8_string_of(v8::Isolate* isolate, const DecodedText& text) {
  if (text.is_wide()) {
    return v8::String::NewFromTwoByte(isolate, reinterpret_cast<const std::uint16_t*>(text.wide().data()),
                                      v8::NewStringType::kNormal, static_cast<int>(text.wide().size()));
  }
  return v8::String::NewFromOneByte(isolate, text.narrow().data(), v8::NewStringType::kNormal,
                                    static_cast<int>(text.narrow().size()));
}

// Arguments by position: label, bytes, fatal, ignore_bom, stream, id. Failures carry the JS
// error's name as a prefix of their text.
base::Result<ScriptValue> decode(const NativeArgs& args, DecoderTable& table) {
  const std::optional<TextEncoding> encoding = base::encoding_for_label(native_arg_string(args, 0));
  if (!encoding || *encoding == TextEncoding::Replacement) return base::fail("RangeError: Unknown encoding");
  const std::optional<std::span<std::uint8_t>> bytes = buffer_source_bytes(native_local_arg(args, 1));
  // Undefined passes as empty input: with `stream` false, that flushes what an earlier piece left
  // waiting under the id.
  if (!bytes && !native_local_arg(args, 1)->IsUndefined()) {
    return base::fail("TypeError: The provided value is not an ArrayBuffer or an ArrayBufferView");
  }
  const bool fatal = native_arg_bool(args, 2);
  const bool ignore_bom = native_arg_bool(args, 3);
  const bool stream = native_arg_bool(args, 4);
  const double id = native_arg_f64(args, 5, 0);

  // A decode continues the state a streaming decode of the same id left, or starts afresh.
  DecoderState fresh;
  DecoderState* state = &fresh;
  if (auto found = table.streams.find(id); found != table.streams.end() && found->second.encoding == *encoding) {
    state = &found->second;
  } else {
    // Also drops a stream of the same id in another encoding. The key must be free here, since the
    // emplace below would leave an existing entry as it was.
    table.streams.erase(id);
    fresh.encoding = *encoding;
  }
  // True for GBK and GB18030 only, and not for a continued stream, which still holds its
  // converter.
  if (icu_converter_name(*encoding) != nullptr && !state->converter) {
    if (auto idle = table.idle_converters.find(*encoding); idle != table.idle_converters.end()) {
      state->converter = std::move(idle->second);
      table.idle_converters.erase(idle);
    } else {
      UErrorCode status = U_ZERO_ERROR;
      state->converter.reset(ucnv_open(icu_converter_name(*encoding), &status));
      if (U_FAILURE(status)) return base::fail("RangeError: Unsupported encoding " + lower_name(*encoding));
    }
  }

  DecodedText out;
  out.reserve(bytes ? bytes->size() : 0);
  // Without `stream` the piece is flushed, so a sequence cut at its end becomes an error instead
  // of waiting in the state.
  const bool decoded = decode_text_piece(*state, fatal, !stream, bytes.value_or(std::span<std::uint8_t>()), out);
  // Tested on the first characters to come out, not on the first piece: UTF-8 bytes EF BB give
  // nothing and leave `bom_seen` false, then BF completes U+FEFF, which is dropped. Once set, the
  // flag lets a later U+FEFF through as text.
  if (!ignore_bom && !state->bom_seen && out.size() > 0 &&
      (*encoding == TextEncoding::Utf8 || *encoding == TextEncoding::Utf16Be || *encoding == TextEncoding::Utf16Le)) {
    if (out.front() == kByteOrderMark) out.drop_front();
    state->bom_seen = true;
  }

  // A stream goes on under its id; a finished or failed decode gives its converter back, reset.
  if (stream && decoded && id > 0) {
    // A continued stream was updated in place through `state`, so just a fresh one needs storing.
    if (state == &fresh) table.streams.emplace(id, std::move(fresh));
  } else {
    // The converter has to be moved out before the erase below, because `state` may point into the
    // entry being erased.
    if (state->converter) {
      ucnv_reset(state->converter.get());
      // When two streams of one encoding finish, the second converter takes the first one's place,
      // so at most one stays idle.
      table.idle_converters[*encoding] = std::move(state->converter);
    }
    table.streams.erase(id);
  }
  if (!decoded) return base::fail("TypeError: The encoded data was not valid for encoding " + lower_name(*encoding));
  // An empty string handle passes through FromMaybe still empty, and native_local_result turns it
  // into the RangeError.
  return native_local_result(args, v8_string_of(args.info().GetIsolate(), out).FromMaybe(v8::Local<v8::String>()),
                             "RangeError: Invalid string length");
}

// ---- Encoding ----

constexpr int kUtf8WriteFlags = v8::String::NO_NULL_TERMINATION | v8::String::REPLACE_INVALID_UTF8;

// The first argument as an engine string (JS ToString); nothing when the conversion throws.
v8::MaybeLocal<v8::String> text_argument(const NativeArgs& args) {
  v8::Isolate* isolate = args.info().GetIsolate();
  // A missing argument reads as undefined and becomes the text "undefined", so a default of "" has
  // to be applied before the call.
  return native_local_arg(args, 0)->ToString(isolate->GetCurrentContext());
}

base::Result<ScriptValue> encode(const NativeArgs& args) {
  v8::Isolate* isolate = args.info().GetIsolate();
  v8::Local<v8::String> text;
  if (!text_argument(args).ToLocal(&text)) return base::fail("TypeError: Cannot convert to a string");
  // A lone surrogate counts as three bytes, the size of the U+FFFD written for it, so the length
  // is exact: "a" and a lone surrogate take 1 + 3 = 4.
  const int length = text->Utf8Length(isolate);
  v8::Local<v8::ArrayBuffer> buffer = v8::ArrayBuffer::New(isolate, static_cast<std::size_t>(length));
  if (length > 0) {
    // The buffer has no room for a terminator, hence the flag that omits it.
    text->WriteUtf8(isolate, static_cast<char*>(buffer->GetBackingStore()->Data()), length, nullptr, kUtf8WriteFlags);
  }
  return native_local_result(args, v8::Uint8Array::New(buffer, 0, static_cast<std::size_t>(length)),
                             "RangeError: Array buffer allocation failed");
}

base::Result<ScriptValue> encode_into(const NativeArgs& args) {
  v8::Isolate* isolate = args.info().GetIsolate();
  v8::Local<v8::Context> context = isolate->GetCurrentContext();
  v8::Local<v8::String> text;
  if (!text_argument(args).ToLocal(&text)) return base::fail("TypeError: Cannot convert to a string");
  if (!native_local_arg(args, 1)->IsUint8Array()) return base::fail("TypeError: The destination is not a Uint8Array");
  const auto destination = native_local_arg(args, 1).As<v8::Uint8Array>();
  int read = 0;
  int written = 0;
  // Taken after the text's conversion, which can run script that detaches or resizes the buffer. A
  // detached or empty destination reports 0 read and 0 written.
  const std::shared_ptr<v8::BackingStore> store = destination->Buffer()->GetBackingStore();
  if (store->Data() != nullptr && destination->ByteLength() > 0) {
    // The engine writes whole characters only, so a sequence that does not fit is left out, never cut.
    char* out = static_cast<char*>(store->Data()) + destination->ByteOffset();
    // `read` counts UTF-16 units and `written` bytes: "a€" into three bytes gives 1 and 1, as the
    // euro sign needs three more.
    written = text->WriteUtf8(isolate, out, static_cast<int>(destination->ByteLength()), &read, kUtf8WriteFlags);
  }
  v8::Local<v8::Object> result = v8::Object::New(isolate);
  std::ignore = result->Set(context, v8::String::NewFromUtf8Literal(isolate, "read"), v8::Integer::New(isolate, read));
  std::ignore =
      result->Set(context, v8::String::NewFromUtf8Literal(isolate, "written"), v8::Integer::New(isolate, written));
  return native_local_result(args, result, "TypeError: encodeInto failed");
}

}  // namespace

base::Result<void> register_text_codec_natives(EngineRealm& realm) {
  // The closures own the table, so the realm's teardown frees every converter with them.
  auto table = std::make_shared<DecoderTable>();
  // Gives null for an unknown label. The replacement encoding is still named here, though decode
  // refuses it.
  MORVA_TRY(register_global_fn(realm, "__morva_encoding_for_label", [](const NativeArgs& args) {
    const std::optional<TextEncoding> encoding = base::encoding_for_label(native_arg_string(args, 0));
    if (!encoding) return base::Result<ScriptValue>(ScriptValue::null());
    return base::Result<ScriptValue>(ScriptValue::string(std::string(base::encoding_name(*encoding))));
  }));
  MORVA_TRY(register_global_fn(realm, "__morva_text_decode",
                               [table](const NativeArgs& args) { return decode(args, *table); }));
  // For a stream dropped before its last piece. Its converter goes with it rather than back to the
  // idle ones, and an unknown id does nothing.
  MORVA_TRY(register_global_fn(realm, "__morva_text_decode_release", [table](const NativeArgs& args) {
    table->streams.erase(native_arg_f64(args, 0, 0));
    return base::Result<ScriptValue>(ScriptValue::undefined());
  }));
  // The encoders keep nothing between calls, so they need no share of the table.
  MORVA_TRY(register_global_fn(realm, "__morva_text_encode", encode));
  MORVA_TRY(register_global_fn(realm, "__morva_text_encode_into", encode_into));
  return {};
}

}  // namespace morva::js
