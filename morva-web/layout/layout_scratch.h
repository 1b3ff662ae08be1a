// Working storage that a layout step borrows for as long as it runs and gives back emptied, not freed: the
// steps that run once per box (collecting a box's flow items, breaking a run into lines) reuse the room that
// earlier boxes grew, so a pass allocates nothing per box once it is warm. A step that runs inside another of
// its kind (a nested layout) borrows a second object. Each thread keeps its own spare objects.
#pragma once

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace morva::web {

// `T` has `clear()`, which empties it and keeps its storage.
template <typename T>
class LayoutScratch {
 public:
  LayoutScratch() {
    std::vector<std::unique_ptr<T>>& spare = spares();
    if (spare.empty()) {
      object_ = std::make_unique<T>();
    } else {
      object_ = std::move(spare.back());
      spare.pop_back();
    }
  }
  ~LayoutScratch() {
    object_->clear();
    std::vector<std::unique_ptr<T>>& spare = spares();
    // Only as many as nested steps have needed at once are kept, and never more than a few.
    if (spare.size() < kMaxSpares) spare.push_back(std::move(object_));
  }
  LayoutScratch(const LayoutScratch&) = delete;
  LayoutScratch& operator=(const LayoutScratch&) = delete;

  [[nodiscard]] T& operator*() { return *object_; }
  [[nodiscard]] T* operator->() { return object_.get(); }

 private:
  static constexpr std::size_t kMaxSpares = 64;
  static std::vector<std::unique_ptr<T>>& spares() {
    thread_local std::vector<std::unique_ptr<T>> objects;
    return objects;
  }

  std::unique_ptr<T> object_;
};

}  // namespace morva::web
