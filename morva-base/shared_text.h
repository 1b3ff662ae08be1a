// An immutable text held by reference: copies share one buffer of characters, so records copied from stage to
// stage (laid-out text, paint runs, paint items and the commands made from them) carry a text once, whatever
// the number of copies.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

namespace morva::base {

class SharedText {
 public:
  SharedText() = default;
  // Takes the characters over; an empty text holds no buffer.
  SharedText(std::string text)  // NOLINT(google-explicit-constructor): a text is a value like any string
      : text_(text.empty() ? nullptr : std::make_shared<const std::string>(std::move(text))) {}
  SharedText(const char* text) : SharedText(std::string(text)) {}  // NOLINT(google-explicit-constructor)
  explicit SharedText(std::string_view text) : SharedText(std::string(text)) {}

  [[nodiscard]] std::string_view view() const { return text_ ? std::string_view(*text_) : std::string_view(); }
  operator std::string_view() const { return view(); }  // NOLINT(google-explicit-constructor)
  [[nodiscard]] std::string str() const { return std::string(view()); }
  [[nodiscard]] bool empty() const { return !text_; }
  [[nodiscard]] std::size_t size() const { return text_ ? text_->size() : 0; }
  [[nodiscard]] const char* data() const { return view().data(); }

  friend bool operator==(const SharedText& a, const SharedText& b) { return a.text_ == b.text_ || a.view() == b.view(); }
  friend bool operator==(const SharedText& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const SharedText& a, const std::string& b) { return a.view() == b; }
  friend bool operator==(const SharedText& a, const char* b) { return a.view() == std::string_view(b); }

 private:
  std::shared_ptr<const std::string> text_;
};

}  // namespace morva::base
