#include "morva-net/loader_text.h"

#include <cstdio>

namespace morva::net {

bool is_visible_ascii(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte != '\t' && (byte < 0x20 || byte > 0x7e)) return false;
  }
  return true;
}

std::string fixed_seconds(std::chrono::duration<double> duration, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, duration.count());
  return buffer;
}

std::string adaptive_duration(std::chrono::duration<double> duration) {
  const double seconds = duration.count();
  char buffer[64];
  if (seconds >= 1.0) {
    std::snprintf(buffer, sizeof buffer, "%.1fs", seconds);
  } else if (seconds >= 1e-3) {
    std::snprintf(buffer, sizeof buffer, "%.1fms", seconds * 1e3);
  } else if (seconds >= 1e-6) {
    std::snprintf(buffer, sizeof buffer, "%.1f\u00b5s", seconds * 1e6);
  } else {
    std::snprintf(buffer, sizeof buffer, "%.1fns", seconds * 1e9);
  }
  return buffer;
}

std::string reason_phrase(int status) {
  switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "";
  }
}

std::string status_with_reason(int status) {
  std::string text = std::to_string(status);
  if (const std::string reason = reason_phrase(status); !reason.empty()) text += " " + reason;
  return text;
}

}  // namespace morva::net
