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

// Propagation. `MORVA_TRY(expr);` evaluates a Result (or any std::expected whose error is an
// Error) and, when it failed, returns that failure from the enclosing function, whose own result
// must be a Result or a std::expected with the same error type. `MORVA_TRY_ASSIGN(target, expr);`
// does the same and otherwise moves the value into `target`, which may declare a variable:
//
//   MORVA_TRY(connection.execute("DELETE FROM pages"));
//   MORVA_TRY_ASSIGN(auto rows, connection.query("SELECT url FROM pages"));
//   MORVA_TRY_ASSIGN(record.name, read_name(value));
//
// Only failures that pass on unchanged go through these; one that gains context is written out.
#define MORVA_TRY(...)                                                        \
  do {                                                                        \
    if (auto&& morva_try_result_ = (__VA_ARGS__); !morva_try_result_)         \
      return ::std::unexpected(::std::move(morva_try_result_).error());       \
  } while (false)

#define MORVA_TRY_ASSIGN(target, ...) \
  MORVA_TRY_ASSIGN_IMPL_(MORVA_TRY_CONCAT_(morva_try_value_, __LINE__), target, __VA_ARGS__)
#define MORVA_TRY_ASSIGN_IMPL_(temporary, target, ...)                       \
  auto temporary = (__VA_ARGS__);                                            \
  if (!temporary) return ::std::unexpected(::std::move(temporary).error()); \
  target = ::std::move(*temporary)
#define MORVA_TRY_CONCAT_(a, b) MORVA_TRY_CONCAT_INNER_(a, b)
#define MORVA_TRY_CONCAT_INNER_(a, b) a##b

// Stops the program for a broken internal invariant, writing the fixed message to standard error.
[[noreturn]] void invariant_failed(std::string_view message);

}  // namespace morva::base
