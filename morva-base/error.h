// Failures as values: a plain English message plus the chain of causes that led to it.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morva::base {

class Error {
 public:
  Error() = default;
  explicit Error(std::string message) : message_(std::move(message)) {}
  Error(std::string message, Error cause) : message_(std::move(message)) {
    causes_.reserve(cause.causes_.size() + 1);
    causes_.push_back(std::move(cause.message_));
    for (auto& c : cause.causes_) causes_.push_back(std::move(c));
  }

  // The outermost message.
  [[nodiscard]] const std::string& message() const { return message_; }
  // The causes, nearest first.
  [[nodiscard]] const std::vector<std::string>& causes() const { return causes_; }

  // Wraps this error as the cause of a new outer message.
  [[nodiscard]] Error context(std::string outer) && { return Error(std::move(outer), std::move(*this)); }
  [[nodiscard]] Error context(std::string outer) const& { return Error(std::move(outer), Error(*this)); }

  // The form the program prints: the message, then the causes after a line "Caused by:"
  // (numbered when there is more than one).
  [[nodiscard]] std::string render() const;

  // The message followed by each cause, separated by ": ", on one line.
  [[nodiscard]] std::string one_line() const;

  friend bool operator==(const Error&, const Error&) = default;

 private:
  std::string message_;
  std::vector<std::string> causes_;
};

template <typename T>
using Result = std::expected<T, Error>;

// Shorthand for returning a failure: `return fail("no such app");`
[[nodiscard]] inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected<Error>(Error(std::move(message)));
}
[[nodiscard]] inline std::unexpected<Error> fail(Error error) { return std::unexpected<Error>(std::move(error)); }

// Stops the program for a broken internal invariant, writing the fixed message to standard error.
[[noreturn]] void invariant_failed(std::string_view message);

}  // namespace morva::base
