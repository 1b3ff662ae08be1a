/*
 * Supplies a position source that answers with one preset position or refuses, and picks between
 * it and GeoClue. When the variable named by `kFixedPositionVariable` yields a text, that text
 * alone decides: it is parsed into a fix or a refusal, or no source is opened. Otherwise the
 * GeoClue source is opened.
 */
#include <charconv>
#include <cmath>
#include <mutex>

#include "morva-base/env.h"
#include "morva-base/log.h"
#include "morva-base/text.h"
#include "platform/geolocation/geoclue_source.h"
#include "platform/geolocation/position_source.h"

namespace platform::geolocation {

namespace {

class FixedSource final : public PositionSource {
 public:
  explicit FixedSource(std::optional<Fix> fix) : fix_(std::move(fix)) {}
  bool is_available() override { return true; }
  // The empty `fix_` is the refusal itself, so the permission and `take_fix` cannot disagree.
  Permission permission_state() override { return fix_ ? Permission::Granted : Permission::Denied; }
  std::expected<Permission, std::string> request_permission() override { return permission_state(); }
  std::expected<Fix, FixError> take_fix(bool /*high_accuracy*/) override {
    if (!fix_) return std::unexpected(FixError{1, std::string(kLocationOffText)});
    return *fix_;
  }

 private:
  std::optional<Fix> fix_;
};

std::optional<double> parse_number(std::string_view text) {
  text = morva::base::trim_ascii(text);
  if (text.empty()) return std::nullopt;
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be a number, so "12x" is refused. `from_chars` also reads "inf" and "nan",
  // and a NaN would slip through the caller's range checks, since comparing it is always false.
  if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

}  // namespace

std::unique_ptr<PositionSource> fixed_position_source(std::optional<Fix> fix) {
  return std::make_unique<FixedSource>(std::move(fix));
}

// The outer optional is empty for malformed text, the inner one for "denied". "52.5,13.4" gives a
// fix with accuracy 0; "91,0" is malformed, while exactly 90 or 180 passes.
std::optional<std::optional<Fix>> parse_fixed_position(std::string_view text) {
  text = morva::base::trim_ascii(text);
  if (morva::base::equals_ignoring_ascii_case(text, "denied")) return std::optional<Fix>{};
  const std::vector<std::string_view> parts = morva::base::split_at(text, ',');
  if (parts.size() != 2 && parts.size() != 3) return std::nullopt;
  const std::optional<double> latitude = parse_number(parts[0]);
  const std::optional<double> longitude = parse_number(parts[1]);
  const std::optional<double> accuracy = parts.size() == 3 ? parse_number(parts[2]) : std::optional<double>(0.0);
  if (!latitude || !longitude || !accuracy) return std::nullopt;
  if (std::abs(*latitude) > 90 || std::abs(*longitude) > 180 || *accuracy < 0) return std::nullopt;
  Fix fix;
  fix.latitude = *latitude;
  fix.longitude = *longitude;
  fix.accuracy = *accuracy;
  return std::optional<Fix>{fix};
}

std::unique_ptr<PositionSource> open_position_source() {
  if (std::optional<std::string> fixed = morva::base::env_trimmed(kFixedPositionVariable)) {
    // "denied" also enters this branch, giving a source that refuses.
    if (std::optional<std::optional<Fix>> parsed = parse_fixed_position(*fixed)) return fixed_position_source(*parsed);
    static std::once_flag warned;
    std::call_once(warned, [] {
      morva::base::diag("geolocation", std::string(kFixedPositionVariable) +
                                           " must be \"LAT,LON[,ACCURACY]\" or \"denied\"; no position source");
    });
    // Callers must expect null here: a malformed value does not fall back to GeoClue, and only the
    // first one is logged.
    return nullptr;
  }
  return open_geoclue_source();
}

}  // namespace platform::geolocation
