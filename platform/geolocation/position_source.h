// Where the device's position comes from: one fix at a time, taken on the calling thread, with the permission
// state of the desktop's positioning service. The sources are the desktop's positioning service (GeoClue over the
// system bus) and a fixed position named in the environment (for tests and kiosks).
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

namespace platform::geolocation {

struct Fix {
  double latitude = 0;
  double longitude = 0;
  double accuracy = 0;  // metres
  std::optional<double> altitude;
  std::optional<double> altitude_accuracy;
  std::optional<double> heading;  // degrees
  std::optional<double> speed;    // metres per second
};

// The W3C codes: 1 permission denied, 2 position unavailable, 3 timeout. An empty message takes the code's text.
struct FixError {
  std::uint16_t code = 2;
  std::string message;
};

enum class Permission { Granted, Denied, Prompt };

class PositionSource {
 public:
  virtual ~PositionSource() = default;
  [[nodiscard]] virtual bool is_available() = 0;
  [[nodiscard]] virtual Permission permission_state() = 0;
  // Asks the service for access; a failure is the service's text.
  [[nodiscard]] virtual std::expected<Permission, std::string> request_permission() = 0;
  // One fix, waited for on the calling thread.
  [[nodiscard]] virtual std::expected<Fix, FixError> take_fix(bool high_accuracy) = 0;
};

inline constexpr const char* kFixedPositionVariable = "MORVA_GEOLOCATION_FIXED";
inline constexpr std::string_view kLocationOffText = "location is turned off for this device or app";

// A source that answers the same fix every time, or refuses every fix as turned off.
[[nodiscard]] std::unique_ptr<PositionSource> fixed_position_source(std::optional<Fix> fix);

// "LAT,LON[,ACCURACY]" (degrees within range, accuracy at least 0, 0 when left out) or "denied" (no fix); any
// other text is nothing.
[[nodiscard]] std::optional<std::optional<Fix>> parse_fixed_position(std::string_view text);

// The source of this process: the fixed position when MORVA_GEOLOCATION_FIXED is set and not blank (a malformed
// value warns once and gives none), else the desktop's positioning service when it answers on the system bus,
// else none.
[[nodiscard]] std::unique_ptr<PositionSource> open_position_source();

}  // namespace platform::geolocation
