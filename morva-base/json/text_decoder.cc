/*
 * Reads the name that picks one of several alternatives in JSON text, given as a bare string or as
 * the key of a one-member object. In the object form read_variant_head_text stops just after the
 * colon, so its caller must read the payload and then call close_single_member; read_keyword_text
 * does both itself.
 */
#include "morva-base/json/text_decoder.h"

namespace morva::base::json {

namespace text_read_detail {

Result<TextNumber> read_number_or_type(TextReader& reader, std::string_view expected) {
  const char c = reader.peek();
  // Other first characters go to invalid_type, which names the value found instead of reporting a
  // malformed number.
  if (c != '-' && (c < '0' || c > '9')) return std::unexpected(reader.invalid_type(expected));
  return reader.read_number();
}

Result<TextVariantHead> read_variant_head_text(TextReader& reader, std::span<const std::string_view> names) {
  const char c = reader.peek();
  std::string name;
  TextVariantHead head;
  // Taken after peek has skipped white space, so an unknown bare name is reported at its opening
  // quote.
  const std::size_t start = reader.position();
  if (c == '"') {
    MORVA_TRY(reader.read_string(name));
  } else if (c == '{') {
    MORVA_TRY(reader.open('{'));
    const std::size_t key_start = reader.value_start();
    auto more = reader.next_key(true, name);
    if (!more) return std::unexpected(std::move(more.error()));
    if (!*more) return std::unexpected(reader.fail_at(key_start, Error("expected value")));
    head.in_object = true;
    head.index = find_name(names, name);
    if (head.index == names.size()) return std::unexpected(reader.fail_at(key_start, Error(unknown_variant_message(name, names))));
    MORVA_TRY(reader.colon());
    return head;
  } else {
    return std::unexpected(reader.fail_here(Error("expected value")));
  }
  head.index = find_name(names, name);
  if (head.index == names.size()) return std::unexpected(reader.fail_at(start, Error(unknown_variant_message(name, names))));
  return head;
}

Result<void> read_unit_payload(TextReader& reader) {
  if (reader.peek() == 'n') return reader.read_null();
  return std::unexpected(reader.invalid_type("unit"));
}

Error bare_name(TextReader& reader, std::string_view expected_kind) {
  return reader.fail_here(invalid_type_found("unit variant", expected_kind));
}

}  // namespace text_read_detail

Result<std::size_t> read_keyword_text(TextReader& reader, std::span<const std::string_view> names,
                                      bool empty_map_payload) {
  MORVA_TRY_ASSIGN(const text_read_detail::TextVariantHead head, text_read_detail::read_variant_head_text(reader, names));
  if (!head.in_object) return head.index;
  if (empty_map_payload && reader.peek() == '{') {
    MORVA_TRY(reader.open('{'));
    std::string key;
    MORVA_TRY_ASSIGN(const bool more, reader.next_key(true, key));
    // When `more` is false, next_key has already consumed the inner `}`, so `{"a":{}}` has just
    // the outer one left for close_single_member.
    if (more) return std::unexpected(reader.fail_here(Error("expected value")));
  } else {
    MORVA_TRY(text_read_detail::read_unit_payload(reader));
  }
  MORVA_TRY(reader.close_single_member());
  return head.index;
}

}  // namespace morva::base::json
