// The per-node records of a later stage (the cascade's extras, layout's geometry), kept with the document
// although the document cannot name their types: those stages lie to its right. The stage hands its table
// over with a table of operations (copy, drop, forget one node's rows) and reaches it through an accessor of
// its own. The document forgets a node's rows whenever the node enters or leaves the live node map, so a node
// that becomes live again starts from empty records, as a new node does.
#pragma once

#include <utility>

#include "morva-web/dom/node_id.h"

namespace morva::web {

class StageTable {
 public:
  struct Operations {
    void* (*copy)(const void* table);
    void (*destroy)(void* table);
    void (*forget)(void* table, NodeId id);
  };

  StageTable() = default;
  StageTable(const StageTable& other)
      : table_(other.table_ != nullptr ? other.operations_->copy(other.table_) : nullptr),
        operations_(other.operations_) {}
  StageTable(StageTable&& other) noexcept
      : table_(std::exchange(other.table_, nullptr)), operations_(other.operations_) {}
  StageTable& operator=(const StageTable& other) {
    if (this != &other) *this = StageTable(other);
    return *this;
  }
  StageTable& operator=(StageTable&& other) noexcept {
    if (this != &other) {
      drop();
      table_ = std::exchange(other.table_, nullptr);
      operations_ = other.operations_;
    }
    return *this;
  }
  ~StageTable() { drop(); }

  // The table made with `operations`; null when none was made. Asking with another stage's operations stops
  // the program.
  [[nodiscard]] void* find(const Operations& operations) const {
    check(operations);
    return table_;
  }
  // Adopts `table`, made by the stage that owns `operations`, in place of none.
  void adopt(void* table, const Operations& operations) {
    check(operations);
    drop();
    table_ = table;
    operations_ = &operations;
  }
  // Empties the rows of `id`.
  void forget(NodeId id) {
    if (table_ != nullptr) operations_->forget(table_, id);
  }

 private:
  // Asked on every geometry read, so the comparison is inline and only the failure is not.
  void check(const Operations& operations) const {
    if (operations_ != nullptr && operations_ != &operations) wrong_operations();
  }
  [[noreturn]] static void wrong_operations();
  void drop() {
    if (table_ != nullptr) operations_->destroy(table_);
    table_ = nullptr;
  }

  void* table_ = nullptr;
  const Operations* operations_ = nullptr;
};

}  // namespace morva::web
