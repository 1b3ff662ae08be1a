/*
 * Small text helpers for HTTP code: a byte check on text, two ways to print a duration, and the
 * wording of a status code. The functions share no state and each returns a fresh value, so they
 * can be called in any order; only the status pair is linked, with one building its text on the
 * other's lookup.
 */
#include "morva-net/loader_text.h"

#include <cstdio>

namespace morva::net {

// Stops at the first byte that is neither a tab nor in 0x20 to 0x7e, so CR, LF, DEL and every byte
// of a multi-byte UTF-8 character fail. Empty text passes.
bool is_visible_ascii(std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte != '\t' && (byte < 0x20 || byte > 0x7e)) return false;
  }
  return true;
}

// The result has no unit: 1.5 s with 3 decimals gives "1.500". Output beyond 63 characters is cut
// to fit the buffer.
std::string fixed_seconds(std::chrono::duration<double> duration, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, duration.count());
  return buffer;
}

// Picks the largest unit, from seconds down to nanoseconds, in which the value is at least 1:
// 0.0025 s gives "2.5ms". Zero falls through to "0.0ns".
std::string adaptive_duration(std::chrono::duration<double> duration) {
  const double seconds = duration.count();
  char buffer[64];
  // The unit is chosen before rounding, so 0.99996 s stays in milliseconds and prints as
  // "1000.0ms".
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
    case 100: return "Continue";
    case 101: return "Switching Protocols";
    case 200: return "OK";
    case 201: return "Created";
    case 202: return "Accepted";
    case 203: return "Non-Authoritative Information";
    case 204: return "No Content";
    case 205: return "Reset Content";
    case 206: return "Partial Content";
    case 300: return "Multiple Choices";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 303: return "See Other";
    case 304: return "Not Modified";
    case 307: return "Temporary Redirect";
    case 308: return "Permanent Redirect";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 402: return "Payment Required";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 405: return "Method Not Allowed";
    case 406: return "Not Acceptable";
    case 407: return "Proxy Authentication Required";
    case 408: return "Request Timeout";
    case 409: return "Conflict";
    case 410: return "Gone";
    case 411: return "Length Required";
    case 412: return "Precondition Failed";
    case 413: return "Content Too Large";
    case 414: return "URI Too Long";
    case 415: return "Unsupported Media Type";
    case 416: return "Range Not Satisfiable";
    case 417: return "Expectation Failed";
    case 418: return "I'm a teapot";
    case 421: return "Misdirected Request";
    case 422: return "Unprocessable Content";
    case 425: return "Too Early";
    case 426: return "Upgrade Required";
    case 428: return "Precondition Required";
    case 429: return "Too Many Requests";
    case 431: return "Request Header Fields Too Large";
    case 451: return "Unavailable For Legal Reasons";
    case 500: return "Internal Server Error";
    case 501: return "Not Implemented";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    case 504: return "Gateway Timeout";
    case 505: return "HTTP Version Not Supported";
    // Empty means the code is not listed; status_with_reason relies on this to leave the phrase
    // out.
    default: return "";
  }
}

std::string status_with_reason(int status) {
  std::string text = std::to_string(status);
  // The space is added only along with a phrase: 404 gives "404 Not Found", while 299 gives "299"
  // with nothing trailing.
  if (const std::string reason = reason_phrase(status); !reason.empty()) text += " " + reason;
  return text;
}

}  // namespace morva::net
