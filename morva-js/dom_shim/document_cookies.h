// What `document.cookie` reads and writes: the page's view of the shared cookie jar, given by the page runtime's
// construction for a document whose origin may have cookies. Without one (an opaque origin, the standard's
// cookie-averse document) reads give the empty text and writes are ignored.
#pragma once

#include <string>
#include <string_view>

namespace morva::js {

class DocumentCookies {
 public:
  virtual ~DocumentCookies() = default;
  // The "name=value" pairs the shared jar would send with a request for the document's URL, HttpOnly cookies
  // left out, joined by "; ".
  [[nodiscard]] virtual std::string read() = 0;
  // Stores one cookie line (a Set-Cookie value) as set by the document's URL. The bridge never passes a line
  // with the HttpOnly attribute.
  virtual void write(std::string_view line) = 0;
};

// Whether a cookie line carries the HttpOnly attribute (any ASCII case), which script may not set.
[[nodiscard]] bool cookie_line_is_http_only(std::string_view line);

}  // namespace morva::js
