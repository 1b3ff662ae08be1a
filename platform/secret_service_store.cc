/*
 * Keeps secrets in the desktop's Secret Service through libsecret and turns each outcome into a
 * Result. An operation builds an attribute table that selects items, starts a watcher thread that
 * cancels the call when its time is up, makes the call, and reads the deadline's state if it
 * failed. Listing instead drives an asynchronous search on a main context of its own and must free
 * the found items before that context ends. Clearing a service is a listing followed by single
 * removals, so it is not one atomic step. Opening the store contacts no service; the separate
 * probe at the end tells whether one is there.
 */
#include "platform/secret_service_store.h"

#include <gio/gio.h>
#include <libsecret/secret.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace platform {

namespace {

using morva::base::fail;
using morva::base::Result;

// With SECRET_SCHEMA_NONE the schema's name takes part in matching, so renaming it would leave
// items stored earlier unfound.
const SecretSchema* credential_schema() {
  static const SecretSchema schema = {
      "dev.morva.zuno.credential",
      SECRET_SCHEMA_NONE,
      {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING}, {"account", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, {}}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

// Cancels the call it guards once the time is up; ends as soon as the call does.
class CallDeadline {
 public:
  explicit CallDeadline(std::chrono::milliseconds timeout) : cancellable_(g_cancellable_new()) {
    // Started in the body, when the mutex, the flags and the cancellable exist, because the lambda
    // reaches them through `this`.
    watcher_ = std::thread([this, timeout] {
      std::unique_lock lock(mutex_);
      // Returns the predicate's value, so a spurious wake-up does not count as a time-out.
      if (!done_changed_.wait_for(lock, timeout, [this] { return done_; })) {
        // Set before the cancel, so a call that returns because of the cancel finds expired()
        // true.
        expired_ = true;
        g_cancellable_cancel(cancellable_);
      }
    });
  }
  ~CallDeadline() {
    {
      std::lock_guard lock(mutex_);
      done_ = true;
    }
    // The lock is already released here; holding it across the join would keep the watcher from
    // waking. The cancellable goes last because the watcher may still be cancelling it.
    done_changed_.notify_all();
    watcher_.join();
    g_object_unref(cancellable_);
  }
  CallDeadline(const CallDeadline&) = delete;
  CallDeadline& operator=(const CallDeadline&) = delete;

  [[nodiscard]] GCancellable* cancellable() const { return cancellable_; }
  // Read after the call returned: whether the deadline cancelled it.
  [[nodiscard]] bool expired() {
    std::lock_guard lock(mutex_);
    return expired_;
  }

 private:
  GCancellable* cancellable_;
  std::mutex mutex_;
  std::condition_variable done_changed_;
  bool done_ = false;
  bool expired_ = false;
  std::thread watcher_;
};

// The failure of a call: the time-out, or libsecret's own message.
morva::base::Error call_failure(CallDeadline& deadline, GError* error) {
  // The deadline is asked first, since a cancelled call also brings a GError, whose text would
  // only speak of cancellation.
  std::string message = deadline.expired() ? std::string("credential store did not answer within 30 s (is the keyring "
                                                         "locked?)")
                                           : std::string(error ? error->message : "the Secret Service call failed");
  if (error) g_error_free(error);
  return morva::base::Error(std::move(message));
}

// A main context of the caller's own, current on this thread while it lives. The items a search answers are D-Bus
// proxies, and each hands the clean-up of its signal subscriptions back to the context it was made in, as an idle
// callback; libsecret's blocking search makes them in a private context that nobody runs again, so every item lost
// its subscriptions' data when freed. Items made and freed under this context have those callbacks run before it ends.
class OwnMainContext {
 public:
  OwnMainContext() : context_(g_main_context_new()) { g_main_context_push_thread_default(context_); }
  ~OwnMainContext() {
    // FALSE means do not block: the loop runs what is ready and stops when nothing is.
    while (g_main_context_iteration(context_, FALSE)) {
    }
    g_main_context_pop_thread_default(context_);
    g_main_context_unref(context_);
  }
  OwnMainContext(const OwnMainContext&) = delete;
  OwnMainContext& operator=(const OwnMainContext&) = delete;

  [[nodiscard]] GMainContext* get() const { return context_; }

 private:
  GMainContext* context_;
};

// The table has no free functions and only borrows its strings, so the members must stay unchanged
// while it is in use, and a copy would point into another object.
struct Attributes {
  GHashTable* table = g_hash_table_new(g_str_hash, g_str_equal);
  std::string service;
  std::string account;
  Attributes(std::string_view service_name, std::optional<std::string_view> account_name) : service(service_name) {
    g_hash_table_insert(table, const_cast<char*>("service"), service.data());
    // Without an account the table matches every account of the service, which is what list()
    // needs.
    if (account_name) {
      account = *account_name;
      g_hash_table_insert(table, const_cast<char*>("account"), account.data());
    }
  }
  ~Attributes() { g_hash_table_unref(table); }
  Attributes(const Attributes&) = delete;
  Attributes& operator=(const Attributes&) = delete;
};

class SecretServiceCredentialStore final : public CredentialStore {
 public:
  explicit SecretServiceCredentialStore(std::chrono::milliseconds timeout) : timeout_(timeout) {}

  Result<std::vector<std::string>> list(std::string_view service) override {
    Attributes attributes(service, std::nullopt);
    CallDeadline deadline(timeout_);
    // Declared after the deadline, so it is destroyed first and its leftover callbacks run while
    // the cancellable still exists.
    OwnMainContext context;
    GAsyncResult* result = nullptr;
    // The flags ask for all matches, not just the first, and for locked ones to be unlocked; the
    // secrets themselves are not requested. The callback takes its own reference because the
    // result is otherwise released after it returns, and setting `result` ends the loop below.
    secret_password_searchv(
        credential_schema(), attributes.table, static_cast<SecretSearchFlags>(SECRET_SEARCH_ALL | SECRET_SEARCH_UNLOCK),
        deadline.cancellable(),
        [](GObject*, GAsyncResult* answer, gpointer out) {
          *static_cast<GAsyncResult**>(out) = G_ASYNC_RESULT(g_object_ref(answer));
        },
        &result);
    while (!result) g_main_context_iteration(context.get(), TRUE);
    GError* error = nullptr;
    GList* items = secret_password_search_finish(result, &error);
    g_object_unref(result);
    if (error) return fail(call_failure(deadline, error));
    // The set sorts the names and drops duplicates: items for b, a and a give {a, b}.
    std::set<std::string> accounts;
    for (GList* item = items; item; item = item->next) {
      GHashTable* found = secret_retrievable_get_attributes(SECRET_RETRIEVABLE(item->data));
      if (const auto* account = static_cast<const char*>(g_hash_table_lookup(found, "account"))) {
        accounts.insert(account);
      }
      g_hash_table_unref(found);
    }
    // The names were copied above, so the items can go while their context is still current.
    g_list_free_full(items, g_object_unref);
    return std::vector<std::string>(accounts.begin(), accounts.end());
  }

  Result<std::optional<std::string>> load(std::string_view service, std::string_view key) override {
    Attributes attributes(service, key);
    CallDeadline deadline(timeout_);
    GError* error = nullptr;
    SecretValue* value =
        secret_password_lookupv_binary_sync(credential_schema(), attributes.table, deadline.cancellable(), &error);
    if (error) return fail(call_failure(deadline, error));
    // Null without an error means no such item, which stays distinct from a stored empty value.
    if (!value) return std::optional<std::string>();
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    // Copied by length, so zero bytes survive, and before the unref that may free `bytes`.
    std::string text(bytes, length);
    secret_value_unref(value);
    return std::optional<std::string>(std::move(text));
  }

  Result<void> store(std::string_view service, std::string_view key, std::string_view value) override {
    Attributes attributes(service, key);
    SecretValue* secret = secret_value_new(value.data(), static_cast<gssize>(value.size()), "text/plain");
    // The label is for people to read in a keyring tool; lookups go by the attributes.
    const std::string label = std::string(service) + " / " + std::string(key);
    CallDeadline deadline(timeout_);
    GError* error = nullptr;
    // An item with the same attributes is replaced, so a key holds one value.
    const gboolean stored = secret_password_storev_binary_sync(
        credential_schema(), attributes.table, SECRET_COLLECTION_DEFAULT, label.c_str(), secret, deadline.cancellable(),
        &error);
    secret_value_unref(secret);
    if (!stored || error) return fail(call_failure(deadline, error));
    return {};
  }

  Result<bool> remove(std::string_view service, std::string_view key) override {
    Attributes attributes(service, key);
    CallDeadline deadline(timeout_);
    GError* error = nullptr;
    const gboolean removed =
        secret_password_clearv_sync(credential_schema(), attributes.table, deadline.cancellable(), &error);
    // FALSE without an error means that nothing matched, which is an answer and not a failure.
    if (error) return fail(call_failure(deadline, error));
    return removed != FALSE;
  }

  Result<std::size_t> clear(std::string_view service) override {
    MORVA_TRY_ASSIGN(const std::vector<std::string> keys, list(service));
    std::size_t removed = 0;
    // Every removal has its own deadline: three accounts mean one listing and three removals, each
    // timed afresh. An item that vanished since the listing is not counted.
    for (const std::string& key : keys) {
      MORVA_TRY_ASSIGN(const bool existed, remove(service, key));
      if (existed) ++removed;
    }
    return removed;
  }

 private:
  std::chrono::milliseconds timeout_;
};

}  // namespace

bool secret_service_answers(std::chrono::milliseconds timeout) {
  // Without a session bus address GIO would try to autolaunch a bus of its own; there is no Secret Service then.
  const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ec;
  // A non-empty address is enough. Otherwise the bus socket must exist, such as /run/user/1000/bus
  // for XDG_RUNTIME_DIR=/run/user/1000; the error_code overload keeps a failing check from
  // throwing.
  if ((!address || !*address) && (!runtime || !*runtime || !std::filesystem::exists(std::filesystem::path(runtime) / "bus", ec))) {
    return false;
  }
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!bus) {
    if (error) g_error_free(error);
    return false;
  }
  // Ping belongs to the generic Peer interface and names no collection, so it asks for no unlock.
  // GDBus takes the timeout in milliseconds, as count() gives it.
  GVariant* reply = g_dbus_connection_call_sync(bus, "org.freedesktop.secrets", "/org/freedesktop/secrets",
                                                "org.freedesktop.DBus.Peer", "Ping", nullptr, nullptr,
                                                G_DBUS_CALL_FLAGS_NONE, static_cast<int>(timeout.count()), nullptr,
                                                &error);
  g_object_unref(bus);
  if (!reply) {
    if (error) g_error_free(error);
    return false;
  }
  g_variant_unref(reply);
  return true;
}

Result<std::shared_ptr<CredentialStore>> open_secret_service_store(std::chrono::milliseconds call_timeout) {
  return std::shared_ptr<CredentialStore>(std::make_shared<SecretServiceCredentialStore>(call_timeout));
}

}  // namespace platform
