// A thin owner of one SQLite connection and its prepared statements. Values only ever reach SQL as bound
// parameters; the only unbound text is the fixed SQL written in this code base.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "morva-base/error.h"

struct sqlite3;
struct sqlite3_stmt;

namespace morva::scene {

// NULL, INTEGER, REAL or TEXT.
using SqlValue = std::variant<std::monostate, std::int64_t, double, std::string>;
using SqlRow = std::vector<SqlValue>;

class Statement {
 public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&& other) noexcept;
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;
  ~Statement();

  // Binds values to the parameters 1, 2, ... in order.
  [[nodiscard]] base::Result<void> bind(std::initializer_list<SqlValue> values);
  [[nodiscard]] base::Result<void> bind_at(int index, const SqlValue& value);
  // Runs to the next row: true when a row is ready, false when the statement is done.
  [[nodiscard]] base::Result<bool> step();
  // Back to before the first step, the bindings kept, so the statement can run again with new values.
  void reset();

  [[nodiscard]] int column_count() const;
  [[nodiscard]] SqlValue column(int index) const;
  [[nodiscard]] SqlRow row() const;

 private:
  friend class Connection;
  Statement(sqlite3* db, sqlite3_stmt* stmt) : db_(db), stmt_(stmt) {}
  sqlite3* db_ = nullptr;
  sqlite3_stmt* stmt_ = nullptr;
};

class Connection {
 public:
  // Opens for reading and writing, creating the file when missing, with URI names allowed, without
  // SQLite's own mutex (users serialise access), extended result codes on and a busy time-out of 5000 ms.
  // ":memory:" opens a private in-memory database.
  [[nodiscard]] static base::Result<Connection> open(const std::string& name);

  Connection(Connection&& other) noexcept;
  Connection& operator=(Connection&& other) noexcept;
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection();

  // Runs a fixed script of several statements (schema creation); never pass text built from values.
  [[nodiscard]] base::Result<void> execute_script(const char* sql);
  [[nodiscard]] base::Result<Statement> prepare(std::string_view sql);
  // One statement with bound values; returns the number of rows it changed.
  [[nodiscard]] base::Result<std::int64_t> execute(std::string_view sql, std::initializer_list<SqlValue> values = {});
  // Every row of a query.
  [[nodiscard]] base::Result<std::vector<SqlRow>> query(std::string_view sql,
                                                        std::initializer_list<SqlValue> values = {});
  // The first row of a query, if any.
  [[nodiscard]] base::Result<std::optional<SqlRow>> query_row(std::string_view sql,
                                                              std::initializer_list<SqlValue> values = {});

 private:
  explicit Connection(sqlite3* db) : db_(db) {}
  sqlite3* db_ = nullptr;
};

}  // namespace morva::scene
