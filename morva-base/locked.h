// State shared across threads: a value and the mutex that guards it, reachable only with the mutex held.
// Process-wide slots are a function-local `static Locked<T>`, created on first use. A poisoned lock cannot
// arise in C++, so readers have no such path.
#pragma once

#include <mutex>
#include <utility>

namespace morva::base {

template <typename T>
class Locked {
 public:
  // The value, with the mutex held for as long as the guard lives.
  template <typename U>
  class Guard {
   public:
    [[nodiscard]] U& operator*() const { return *value_; }
    [[nodiscard]] U* operator->() const { return value_; }

   private:
    friend class Locked;
    Guard(std::mutex& mutex, U& value) : lock_(mutex), value_(&value) {}
    std::unique_lock<std::mutex> lock_;
    U* value_;
  };

  using Handle = Guard<T>;
  using ConstHandle = Guard<const T>;

  template <typename... Args>
  explicit Locked(Args&&... args) : value_(std::forward<Args>(args)...) {}
  Locked(const Locked&) = delete;
  Locked& operator=(const Locked&) = delete;

  // Holds the lock until the guard goes; the lock is not re-entrant.
  [[nodiscard]] Handle lock() { return Handle(mutex_, value_); }
  [[nodiscard]] ConstHandle lock() const { return ConstHandle(mutex_, value_); }

  // Calls `f` with the value under the lock and returns what it returns.
  template <typename F>
  decltype(auto) with(F&& f) {
    std::lock_guard lock(mutex_);
    return std::forward<F>(f)(value_);
  }
  template <typename F>
  decltype(auto) with(F&& f) const {
    std::lock_guard lock(mutex_);
    return std::forward<F>(f)(value_);
  }

  // A copy of the value.
  [[nodiscard]] T get() const { return with([](const T& value) { return value; }); }
  // Replaces the value and hands back the old one, to be dropped after the lock is released.
  T replace(T value) {
    return with([&](T& held) { return std::exchange(held, std::move(value)); });
  }

 private:
  mutable std::mutex mutex_;
  T value_;
};

}  // namespace morva::base
