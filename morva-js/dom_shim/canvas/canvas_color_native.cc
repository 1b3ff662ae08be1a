/*
 * Turns a CSS colour text into a small JSON array of four numbers for script. The text is parsed
 * once, converted to colour bytes, and each byte is divided by 255; the alpha may instead come
 * straight from the parsed form. Every failure on the way gives the text "null", so script always
 * receives a string.
 */
#include "morva-js/dom_shim/canvas/canvas_color_native.h"

#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

#include "morva-css/syntax/color4.h"
#include "morva-css/syntax/token_stream.h"
#include "morva-js/engine/v8/native.h"
#include "morva-web/style/values/color_parse.h"

namespace morva::js {

namespace {

// The shortest text that reads back to `value`, as script would print it for these 0..1 values.
void append_number(std::string& out, double value) {
  char buffer[32];
  // The shortest form of a double fits in 32 characters, so the error code needs no check.
  const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, written.ptr);
}

// Notations whose written alpha the canvas keeps as stated instead of as a byte.
bool keeps_stated_alpha(css::ParsedColor::Kind kind) {
  using Kind = css::ParsedColor::Kind;
  return kind == Kind::Rgb || kind == Kind::Hsl || kind == Kind::Hwb;
}

}  // namespace

std::string canvas_color_answer(std::string_view text) {
  css::TokenStream stream(text);
  const std::optional<css::ParsedColor> parsed = css::read_color4(stream);
  if (!parsed || !stream.at_end()) return "null";
  const std::optional<css::Color> bytes = web::color_from_parsed(*parsed);
  if (!bytes) return "null";
  double alpha = static_cast<double>(bytes->a) / 255.0;
  // A stated 0.5 would otherwise come back from its byte as 128/255, about 0.502. With it,
  // `rgba(255,0,0,0.5)` answers `[1,0,0,0.5]`.
  if (keeps_stated_alpha(parsed->kind) && parsed->alpha) alpha = static_cast<double>(*parsed->alpha);

  std::string answer = "[";
  for (const std::uint8_t channel : {bytes->r, bytes->g, bytes->b}) {
    append_number(answer, static_cast<double>(channel) / 255.0);
    answer += ',';
  }
  append_number(answer, alpha);
  answer += ']';
  return answer;
}

base::Result<void> install_canvas_color_native(EngineRealm& realm) {
  return register_global_fn(realm, "__morva_canvasColor", [](const NativeArgs& args) -> base::Result<ScriptValue> {
    return ScriptValue::string(canvas_color_answer(native_arg_string(args, 0)));
  });
}

}  // namespace morva::js
