// Nodes and the tree: the document, node interfaces, ranges and traversal, selection, selector queries.
// What `document.cookie` reads and writes, given by the page runtime's construction for a document whose origin
// may have cookies. Without one (an opaque origin, the standard's cookie-averse document) reads give the empty text
// and writes are ignored.
#pragma once

#include <memory>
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

// The cookies of a page at an http(s) URL: the network's own store (net::shared_cookie_jar), so a page reads
// what servers set (HttpOnly cookies left out), its own cookies go with its requests, and they last across runs
// as a response's do, with the store's limits (net::script_cookie_text, net::set_script_cookie).
[[nodiscard]] std::shared_ptr<DocumentCookies> make_network_cookie_jar(std::string page_url);

// The jar of a page that has no network origin (an app's local pages): it lives in the page's script realm and
// goes with the page. A write keeps the line's first "name=value" part, trimmed, in place of a pair of the same
// name, and ignores a line whose name is empty; a read joins the pairs in the order they were first set, with "; ".
[[nodiscard]] std::shared_ptr<DocumentCookies> make_page_cookie_jar();

// Whether a cookie line carries the HttpOnly attribute (any ASCII case), which script may not set.
[[nodiscard]] bool cookie_line_is_http_only(std::string_view line);

}  // namespace morva::js
