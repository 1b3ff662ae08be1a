/*
 * Parses JSON text into a value tree by receiving the library parser's events instead of letting
 * it build the tree. Each event stores its value through place, which finds the position from the
 * innermost open container and, for objects, from the slot the last key prepared. A handler that
 * returns false stops the parse, and the text left in error_ becomes the failure of
 * parse_json_text. A separate walk finds keys that were kept twice.
 */
#include "morva-base/json/text.h"

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace morva::base::json {

namespace {

// Builds the value tree from parser events, bounding the nesting depth and choosing how a
// repeated key is kept.
class TreeBuilder {
 public:
  explicit TreeBuilder(RepeatedKeys repeated) : repeated_(repeated) {}

  bool null() { return put(Json(nullptr)); }
  bool boolean(bool v) { return put(Json(v)); }
  bool number_integer(Json::number_integer_t v) { return put(Json(v)); }
  bool number_unsigned(Json::number_unsigned_t v) { return put(Json(v)); }
  bool number_float(Json::number_float_t v, const std::string&) { return put(Json(v)); }
  bool string(std::string& v) { return put(Json(std::move(v))); }
  bool binary(Json::binary_t& v) { return put(Json::binary(std::move(v))); }

  bool start_object(std::size_t) { return open(Json::object()); }
  bool start_array(std::size_t) { return open(Json::array()); }
  bool end_object() { return close(); }
  bool end_array() { return close(); }

  bool key(std::string& k) {
    auto* members = stack_.back()->get_ptr<Json::object_t*>();
    if (repeated_ == RepeatedKeys::Keep) {
      // ordered_map is a vector of pairs; appending to the vector itself keeps a repeated key.
      auto& as_vector = static_cast<Json::object_t::Container&>(*members);
      as_vector.emplace_back(std::move(k), Json());
      slot_ = &as_vector.back().second;
    } else {
      // Indexing finds an existing entry or appends one, so {"a":1,"b":2,"a":3} ends as a = 3,
      // then b = 2.
      slot_ = &(*members)[k];
    }
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) {
    std::string message = e.what();
    // Drop the library's "[json.exception.parse_error.101] " tag; the rest names line and column.
    if (auto close = message.find("] "); message.starts_with("[json.exception.") && close != std::string::npos) {
      message.erase(0, close + 2);
    }
    error_ = std::move(message);
    return false;
  }

  Json take() { return std::move(root_); }
  [[nodiscard]] const std::string& error() const { return error_; }

 private:
  // Returns the stored value's address, not the argument's, because open keeps it on the stack to
  // fill the container in later.
  Json* place(Json value) {
    if (stack_.empty()) {
      root_ = std::move(value);
      return &root_;
    }
    Json* parent = stack_.back();
    if (parent->is_array()) {
      parent->push_back(std::move(value));
      return &parent->back();
    }
    *slot_ = std::move(value);
    return slot_;
  }
  bool put(Json value) {
    place(std::move(value));
    return true;
  }
  bool open(Json container) {
    // The check runs before the container is stored: 128 nested containers are accepted and the
    // 129th stops the parse. Scalars do not count as a level.
    if (stack_.size() + 1 > kMaxJsonDepth) {
      error_ = "recursion limit exceeded: JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels";
      return false;
    }
    stack_.push_back(place(std::move(container)));
    return true;
  }
  bool close() {
    stack_.pop_back();
    return true;
  }

  RepeatedKeys repeated_;
  Json root_;
  // The open containers, outermost first. The pointers stay valid because only the innermost
  // container grows, and its finished children are no longer on the stack when it reallocates.
  std::vector<Json*> stack_;
  // Set by key and used by the very next value. A nested object may overwrite it, since the outer
  // slot has been filled by then.
  Json* slot_ = nullptr;
  std::string error_;
};

}  // namespace

Result<Json> parse_json_text(std::string_view text, RepeatedKeys repeated) {
  TreeBuilder builder(repeated);
  const bool ok = Json::sax_parse(text, &builder, Json::input_format_t::json, /*strict=*/true);
  if (!ok) return fail(builder.error().empty() ? std::string("malformed JSON") : builder.error());
  return builder.take();
}

bool has_repeated_key(const Json& value) {
  if (value.is_object()) {
    const auto& members = static_cast<const Json::object_t::Container&>(*value.get_ptr<const Json::object_t*>());
    for (std::size_t i = 0; i < members.size(); ++i) {
      // Comparing with later members only is enough, as earlier pairs were already tested; the
      // cost grows with the square of the member count.
      for (std::size_t k = i + 1; k < members.size(); ++k) {
        if (members[i].first == members[k].first) return true;
      }
      if (has_repeated_key(members[i].second)) return true;
    }
  } else if (value.is_array()) {
    for (const Json& element : value) {
      if (has_repeated_key(element)) return true;
    }
  }
  return false;
}

}  // namespace morva::base::json
