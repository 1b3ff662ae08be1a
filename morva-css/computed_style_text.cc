#include "morva-css/computed_style_text.h"

#include "morva-base/json/text_codec.h"
#include "morva-css/values/json_codec.h"

namespace morva::css {

// The text forms of the value types that the codec writes by forms of their own rather than by description.
template <Keyword E>
void write_json_text(base::json::PrettyJsonWriter& writer, E value) {
  writer.string(keyword_name(value));
}
void write_json_text(base::json::PrettyJsonWriter& writer, const Color& value) { writer.string(value.to_hex()); }
void write_json_text(base::json::PrettyJsonWriter& writer, const FontWeight& value) { writer.float32(value.value); }

void write_json_text(base::json::PrettyJsonWriter& writer, const ComputedStyle& style) {
  writer.begin_object();
  for_each_field(style, [&](std::size_t, std::string_view key, const auto& value) {
    writer.key(key);
    base::json::write_text(writer, value);
  });
  writer.end_object();
}

}  // namespace morva::css
