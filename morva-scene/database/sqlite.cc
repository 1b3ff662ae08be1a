/*
 * Wraps SQLite's C calls so that destructors release the handles and failing codes come back as
 * error results. A Connection prepares a Statement, values are bound by position, and the
 * statement is stepped until it is done. The one-call forms, execute, query and query_row, take
 * that whole path through one shared helper and finalize the statement when they return. A
 * Statement also keeps the raw connection pointer, because SQLite holds the error text on the
 * connection.
 */
#include "morva-scene/database/sqlite.h"

#include <sqlite3.h>

#include <utility>

namespace morva::scene {

using base::Result;
using base::fail;

namespace {

// With a connection, both text and code come from its latest call, so this must run before
// anything else is called on `db`. `code` counts only when there is no connection, as when an open
// could not allocate one.
base::Error sqlite_error(sqlite3* db, int code) {
  std::string text = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  return base::Error(text + " (code " + std::to_string(db ? sqlite3_extended_errcode(db) : code) + ")");
}

}  // namespace

// The source is left with null pointers, so its destructor finalizes null, which SQLite defines as
// a no-op.
Statement::Statement(Statement&& other) noexcept
    : db_(std::exchange(other.db_, nullptr)), stmt_(std::exchange(other.stmt_, nullptr)) {}

Statement& Statement::operator=(Statement&& other) noexcept {
  if (this != &other) {
    sqlite3_finalize(stmt_);
    db_ = std::exchange(other.db_, nullptr);
    stmt_ = std::exchange(other.stmt_, nullptr);
  }
  return *this;
}

Statement::~Statement() { sqlite3_finalize(stmt_); }

// Parameter indexes start at 1; an index the statement does not have comes back from SQLite as a
// range error.
Result<void> Statement::bind_at(int index, const SqlValue& value) {
  int rc = SQLITE_OK;
  if (std::holds_alternative<std::monostate>(value)) {
    rc = sqlite3_bind_null(stmt_, index);
  } else if (const auto* i = std::get_if<std::int64_t>(&value)) {
    rc = sqlite3_bind_int64(stmt_, index, *i);
  } else if (const auto* d = std::get_if<double>(&value)) {
    rc = sqlite3_bind_double(stmt_, index, *d);
  } else {
    const auto& s = std::get<std::string>(value);
    // SQLITE_TRANSIENT makes SQLite copy the bytes at once; the bound values are often temporaries
    // that are gone before the first step. The explicit length keeps text with embedded NUL bytes
    // whole.
    rc = sqlite3_bind_text64(stmt_, index, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
  }
  if (rc != SQLITE_OK) return fail(sqlite_error(db_, rc));
  return {};
}

Result<void> Statement::bind(std::initializer_list<SqlValue> values) {
  int index = 1;
  for (const auto& value : values) {
    // The first failure ends the binding, with the earlier values already bound. Parameters beyond
    // the list keep what they had, which is NULL on a fresh statement.
    if (auto r = bind_at(index++, value); !r) return r;
  }
  return {};
}

Result<bool> Statement::step() {
  const int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  return fail(sqlite_error(db_, rc));
}

// The return code is dropped because it only repeats the error the last step already reported.
void Statement::reset() { sqlite3_reset(stmt_); }

int Statement::column_count() const { return sqlite3_column_count(stmt_); }

// Meaningful only after step() returned true. Each getter matches the stored type, so SQLite
// converts nothing.
SqlValue Statement::column(int index) const {
  switch (sqlite3_column_type(stmt_, index)) {
    case SQLITE_INTEGER: return std::int64_t{sqlite3_column_int64(stmt_, index)};
    case SQLITE_FLOAT: return sqlite3_column_double(stmt_, index);
    case SQLITE_NULL: return std::monostate{};
    default: {
      // Text, and blobs read as their bytes.
      const auto* data = static_cast<const char*>(sqlite3_column_blob(stmt_, index));
      const int size = sqlite3_column_bytes(stmt_, index);
      // SQLite gives a null pointer for a zero-length blob, and std::string must not be built from
      // null, hence the empty literal with size 0.
      return std::string(data ? data : "", static_cast<std::size_t>(size));
    }
  }
}

SqlRow Statement::row() const {
  SqlRow values;
  const int count = column_count();
  values.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) values.push_back(column(i));
  return values;
}

Result<Connection> Connection::open(const std::string& name) {
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX;
  const int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
  if (rc != SQLITE_OK) {
    // A failed open can still leave a handle that holds the message, so the error is read first
    // and the handle closed after.
    base::Error error = sqlite_error(db, rc);
    sqlite3_close(db);
    return fail(std::move(error));
  }
  sqlite3_extended_result_codes(db, 1);
  sqlite3_busy_timeout(db, 5000);
  return Connection(db);
}

Connection::Connection(Connection&& other) noexcept : db_(std::exchange(other.db_, nullptr)) {}

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    sqlite3_close_v2(db_);
    db_ = std::exchange(other.db_, nullptr);
  }
  return *this;
}

// close_v2 puts off the real close while statements are still open, so a Statement that outlives
// its Connection can still be finalized.
Connection::~Connection() { sqlite3_close_v2(db_); }

Result<void> Connection::execute_script(const char* sql) {
  char* message = nullptr;
  const int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    // SQLite allocated the message, so it is copied into `text` before sqlite3_free releases it.
    std::string text = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    return fail(text + " (code " + std::to_string(sqlite3_extended_errcode(db_)) + ")");
  }
  return {};
}

Result<Statement> Connection::prepare(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  // Passing the length means `sql` need not end in a NUL.
  const int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr);
  if (rc != SQLITE_OK) {
    sqlite3_finalize(stmt);
    return fail(sqlite_error(db_, rc));
  }
  return Statement(db_, stmt);
}

namespace {

// The statement of `sql` with `values` bound to its parameters.
Result<Statement> prepare_bound(Connection& connection, std::string_view sql, std::initializer_list<SqlValue> values) {
  auto statement = connection.prepare(sql);
  if (!statement) return statement;
  if (auto r = statement->bind(values); !r) return std::unexpected(std::move(r).error());
  return statement;
}

}  // namespace

Result<std::int64_t> Connection::execute(std::string_view sql, std::initializer_list<SqlValue> values) {
  auto statement = prepare_bound(*this, sql, values);
  if (!statement) return std::unexpected(std::move(statement).error());
  for (;;) {
    // Any rows produced are discarded, but the statement still has to run to its end for all its
    // changes to be made.
    auto more = statement->step();
    if (!more) return std::unexpected(std::move(more).error());
    if (!*more) break;
  }
  // Counts rows changed directly, not those changed by triggers or foreign key actions.
  return std::int64_t{sqlite3_changes64(db_)};
}

Result<std::vector<SqlRow>> Connection::query(std::string_view sql, std::initializer_list<SqlValue> values) {
  auto statement = prepare_bound(*this, sql, values);
  if (!statement) return std::unexpected(std::move(statement).error());
  std::vector<SqlRow> rows;
  for (;;) {
    auto more = statement->step();
    // A failure midway drops the rows already gathered; callers get all rows or an error.
    if (!more) return std::unexpected(std::move(more).error());
    if (!*more) break;
    rows.push_back(statement->row());
  }
  return rows;
}

Result<std::optional<SqlRow>> Connection::query_row(std::string_view sql, std::initializer_list<SqlValue> values) {
  auto statement = prepare_bound(*this, sql, values);
  if (!statement) return std::unexpected(std::move(statement).error());
  auto more = statement->step();
  if (!more) return std::unexpected(std::move(more).error());
  if (!*more) return std::optional<SqlRow>();
  // The row is copied out before the statement is finalized on return, and later rows are never
  // stepped to.
  return std::optional<SqlRow>(statement->row());
}

}  // namespace morva::scene
