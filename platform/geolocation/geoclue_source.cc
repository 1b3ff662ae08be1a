#include "platform/geolocation/geoclue_source.h"

#include <geoclue.h>

#include <limits>

namespace platform::geolocation {

namespace {

constexpr const char* kServiceName = "org.freedesktop.GeoClue2";
// The service names the asking program by its desktop id.
constexpr const char* kDesktopId = "dev.morva.zuno";
// How long one fix may take before it is given up (the page's own deadline is usually shorter).
constexpr guint kFixTimeoutMs = 10000;
constexpr gint kBusCallTimeoutMs = 2000;

// Whether the service runs, or the system bus would start it.
bool service_answers() {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SYSTEM, nullptr, &error);
  if (!bus) {
    g_clear_error(&error);
    return false;
  }
  bool found = false;
  for (const char* method : {"NameHasOwner", "ListActivatableNames"}) {
    const bool has_owner = method[0] == 'N';
    GVariant* reply = g_dbus_connection_call_sync(
        bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
        has_owner ? g_variant_new("(s)", kServiceName) : nullptr, nullptr, G_DBUS_CALL_FLAGS_NONE, kBusCallTimeoutMs,
        nullptr, &error);
    if (!reply) {
      g_clear_error(&error);
      continue;
    }
    if (has_owner) {
      gboolean owned = FALSE;
      g_variant_get(reply, "(b)", &owned);
      found = owned != FALSE;
    } else {
      GVariantIter* names = nullptr;
      const char* name = nullptr;
      g_variant_get(reply, "(as)", &names);
      while (!found && g_variant_iter_next(names, "&s", &name)) found = g_strcmp0(name, kServiceName) == 0;
      g_variant_iter_free(names);
    }
    g_variant_unref(reply);
    if (found) break;
  }
  g_object_unref(bus);
  return found;
}

struct FixWait {
  bool done = false;
  GClueSimple* simple = nullptr;
  GError* error = nullptr;
};

void fix_ready(GObject* /*source*/, GAsyncResult* result, gpointer data) {
  auto* wait = static_cast<FixWait*>(data);
  wait->simple = gclue_simple_new_finish(result, &wait->error);
  wait->done = true;
}

gboolean give_up(gpointer cancellable) {
  g_cancellable_cancel(static_cast<GCancellable*>(cancellable));
  return G_SOURCE_REMOVE;
}

class GeoClueSource final : public PositionSource {
 public:
  bool is_available() override { return true; }
  // The service's agent asks the user when a fix is first wanted; until then nothing is known.
  Permission permission_state() override { return Permission::Prompt; }
  std::expected<Permission, std::string> request_permission() override {
    std::expected<Fix, FixError> fix = take_fix(false);
    if (fix) return Permission::Granted;
    if (fix.error().code == 1) return Permission::Denied;
    return std::unexpected(fix.error().message);
  }

  std::expected<Fix, FixError> take_fix(bool high_accuracy) override {
    // A context of this call's own, so that the wait runs nothing else of the process.
    GMainContext* context = g_main_context_new();
    g_main_context_push_thread_default(context);
    GCancellable* cancellable = g_cancellable_new();
    GSource* timeout = g_timeout_source_new(kFixTimeoutMs);
    g_source_set_callback(timeout, give_up, cancellable, nullptr);
    g_source_attach(timeout, context);

    FixWait wait;
    gclue_simple_new(kDesktopId, high_accuracy ? GCLUE_ACCURACY_LEVEL_EXACT : GCLUE_ACCURACY_LEVEL_STREET,
                     cancellable, fix_ready, &wait);
    while (!wait.done) g_main_context_iteration(context, TRUE);

    std::expected<Fix, FixError> outcome = std::unexpected(FixError{2, ""});
    if (wait.simple) {
      GClueLocation* location = gclue_simple_get_location(wait.simple);
      Fix fix;
      fix.latitude = gclue_location_get_latitude(location);
      fix.longitude = gclue_location_get_longitude(location);
      fix.accuracy = gclue_location_get_accuracy(location);
      // The service marks what it does not know: the lowest double for altitude, a negative speed or heading.
      if (const double altitude = gclue_location_get_altitude(location); altitude > -std::numeric_limits<double>::max()) {
        fix.altitude = altitude;
      }
      if (const double speed = gclue_location_get_speed(location); speed >= 0) fix.speed = speed;
      if (const double heading = gclue_location_get_heading(location); heading >= 0) fix.heading = heading;
      outcome = fix;
      g_object_unref(wait.simple);
    } else if (wait.error && g_error_matches(wait.error, G_DBUS_ERROR, G_DBUS_ERROR_ACCESS_DENIED)) {
      outcome = std::unexpected(FixError{1, std::string(kLocationOffText)});
    } else if (wait.error) {
      outcome = std::unexpected(FixError{2, wait.error->message});
    }
    g_clear_error(&wait.error);

    g_source_destroy(timeout);
    g_source_unref(timeout);
    g_object_unref(cancellable);
    while (g_main_context_pending(context)) g_main_context_iteration(context, FALSE);
    g_main_context_pop_thread_default(context);
    g_main_context_unref(context);
    return outcome;
  }
};

}  // namespace

std::unique_ptr<PositionSource> open_geoclue_source() {
  if (!service_answers()) return nullptr;
  return std::make_unique<GeoClueSource>();
}

}  // namespace platform::geolocation
