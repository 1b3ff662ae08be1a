/*
 * Walks a JSON value recursively and replays it as writer calls, announcing each array item with
 * element and each object member with key before writing its value.
 */
#include "morva-base/json/text_codec.h"

#include <nlohmann/json.hpp>

namespace morva::base::json {

void write_json_value(PrettyJsonWriter& writer, const Json& value) {
  switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded: writer.null(); return;
    case Json::value_t::boolean: writer.boolean(value.get<bool>()); return;
    case Json::value_t::number_integer: writer.integer(value.get<std::int64_t>()); return;
    // Kept apart from the signed case because values above the signed 64-bit maximum would not
    // survive conversion to std::int64_t.
    case Json::value_t::number_unsigned: writer.unsigned_integer(value.get<std::uint64_t>()); return;
    case Json::value_t::number_float: writer.float64(value.get<double>()); return;
    case Json::value_t::string: writer.string(value.get_ref<const std::string&>()); return;
    // JSON text has no binary form, so the bytes are dropped and null holds the place.
    case Json::value_t::binary: writer.null(); return;
    case Json::value_t::array:
      writer.begin_array();
      for (const Json& item : value) {
        writer.element();
        write_json_value(writer, item);
      }
      writer.end_array();
      return;
    case Json::value_t::object:
      writer.begin_object();
      for (const auto& [key, item] : value.items()) {
        writer.key(key);
        write_json_value(writer, item);
      }
      writer.end_object();
      return;
  }
}

}  // namespace morva::base::json
