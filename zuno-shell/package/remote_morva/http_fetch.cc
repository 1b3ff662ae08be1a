/*
 * Performs blocking HTTP requests through libcurl with a cap on body size, and limits how many
 * remote requests run at once. During a transfer, the header and body callbacks fill a Transfer on
 * the stack of send, which then sorts the outcome: a failure before the headers are complete fails
 * the call, while a later one is stored in the response as body_error. read_response_limited turns
 * that stored error back into a failure. The slot functions share one process-wide counter, and
 * send does not take a slot itself.
 */
#include "zuno-shell/package/remote_morva/http_fetch.h"

#include <curl/curl.h>

#include <algorithm>
#include <charconv>
#include <condition_variable>
#include <mutex>

#include "morva-base/env.h"
#include "morva-base/text.h"

namespace zuno::shell {

using morva::base::Error;
using morva::base::fail;
using morva::base::Result;

// When a header occurs more than once, the first value is returned.
std::optional<std::string> HttpResponse::header(std::string_view name) const {
  for (const auto& [key, value] : headers) {
    if (morva::base::equals_ignoring_ascii_case(key, name)) return value;
  }
  return std::nullopt;
}

namespace {

std::string exceeds_message(std::string_view label, std::uint64_t limit) {
  return std::string(label) + " exceeds the " + std::to_string(limit) + "-byte limit";
}

// State passed to both callbacks through their user pointer. The request is only borrowed, which
// is sound because send does not return before the transfer is over.
struct Transfer {
  const HttpRequest* request = nullptr;
  HttpResponse response;
  bool headers_done = false;
  bool too_long = false;
};

size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t length = size * count;
  std::string_view line(data, length);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
  if (line.starts_with("HTTP/")) {
    // A new status line (after an interim answer) starts the header list over.
    t.response.headers.clear();
    return length;
  }
  if (line.empty()) {
    t.headers_done = true;
    // A body announced longer than the limit is not read at all.
    if (auto announced = t.response.header("content-length")) {
      std::uint64_t announced_length = 0;
      const char* end = announced->data() + announced->size();
      const auto [stop, ec] = std::from_chars(announced->data(), end, announced_length);
      // Only a value that parses completely is believed. Anything else, including a number too
      // large for 64 bits, is ignored here and left to the running count in on_body.
      if (ec == std::errc() && stop == end && announced_length > t.request->body_limit) {
        t.too_long = true;
        // Returning fewer bytes than were delivered makes libcurl abort the transfer; too_long
        // tells send why.
        return 0;
      }
    }
    return length;
  }
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return length;
  std::string name(morva::base::trim_ascii(line.substr(0, colon)));
  std::string value(morva::base::trim_ascii(line.substr(colon + 1)));
  t.response.headers.emplace_back(std::move(name), std::move(value));
  return length;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto& t = *static_cast<Transfer*>(user);
  const size_t length = size * count;
  // Checked before appending, so the body never grows past the limit. With a limit of 10 and 6
  // bytes held, a chunk of 4 fits and a chunk of 5 aborts. This also covers answers that announce
  // no length.
  if (t.response.body.size() + length > t.request->body_limit) {
    t.too_long = true;
    return 0;
  }
  if (t.response.body.empty()) t.response.body.reserve(64 * 1024);
  t.response.body.append(data, length);
  return length;
}

void global_init() {
  static std::once_flag once;
  // Concurrent first callers wait here until the one initialization has finished.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct Gate {
  std::mutex mutex;
  std::condition_variable freed;
  std::size_t in_use = 0;
};

Gate& gate() {
  static Gate* g = new Gate;  // never destroyed: detached workers may hold slots while the process exits
  return *g;
}

}  // namespace

Result<HttpResponse> CurlHttpClient::send(const HttpRequest& request) {
  global_init();
  CURL* easy = curl_easy_init();
  if (easy == nullptr) return fail("could not create an HTTP request");
  Transfer t;
  t.request = &request;
  curl_slist* headers = nullptr;
  if (!request.accept.empty()) headers = curl_slist_append(headers, ("Accept: " + request.accept).c_str());
  curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  // A redirect is not followed but returned as an ordinary response with its 3xx status and
  // headers, so the URL recorded below is the one that was fetched.
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
  // Keeps libcurl from using signals for timeouts, which is unsafe in a program with several
  // threads.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(request.timeout.count()));
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  if (request.method == "GET") {
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  } else {
    curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
  }
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, on_header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, &t);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, on_body);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, &t);
  const CURLcode code = curl_easy_perform(easy);
  long status = 0;
  curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status);
  curl_easy_cleanup(easy);
  // libcurl does not copy the header list, so it may be freed only after the transfer is over.
  curl_slist_free_all(headers);

  t.response.status = status;
  t.response.url = request.url;
  // Tested before the curl code, because an abort by a callback also shows up there, as a generic
  // write error that would hide the size limit.
  if (t.too_long) {
    t.response.body.clear();
    t.response.body_error = Error(exceeds_message(request.body_label, request.body_limit));
  } else if (code != CURLE_OK) {
    // Once the headers are in, the caller still gets status and headers. Part of the body may be
    // present too, marked as incomplete by body_error.
    if (status == 0 || !t.headers_done) return fail(curl_easy_strerror(code));
    t.response.body_error = Error(curl_easy_strerror(code)).context("failed to read " + request.body_label);
  }
  return std::move(t.response);
}

Result<std::string> read_response_limited(HttpResponse&& response, std::uint64_t limit, std::string_view label) {
  // This must come before the body is used, since a broken transfer can leave a partial body that
  // is within the limit.
  if (response.body_error) return fail(std::move(*response.body_error));
  if (response.body.size() > limit) return fail(exceeds_message(label, limit));
  return std::move(response.body);
}

Result<std::chrono::milliseconds> remaining_fetch_budget(std::chrono::steady_clock::time_point start,
                                                         std::chrono::seconds budget, std::string_view label) {
  const auto elapsed = std::chrono::steady_clock::now() - start;
  if (elapsed >= budget) return fail(std::string(label) + " exceeded its time budget");
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(budget - elapsed);
  // With less than a millisecond left, the cast gives 0, which libcurl takes as no timeout at all
  // if it is used as the request's timeout. Rounding up to 1 keeps the deadline in force.
  return std::max(left, std::chrono::milliseconds(1));
}

RemoteRequestSlot::~RemoteRequestSlot() {
  if (held_) release_remote_request_slot();
}

Result<RemoteRequestSlot> acquire_remote_request_slot() {
  Gate& g = gate();
  std::unique_lock lock(g.mutex);
  // The mutex is released while waiting, and the condition is tested again under the lock after
  // each wake-up. On a timeout nothing has been counted, so there is nothing to give back.
  if (!g.freed.wait_for(lock, kRemoteRequestSlotWait, [&] { return g.in_use < kRemoteRequestSlots; })) {
    return fail("remote request concurrency limit is saturated");
  }
  ++g.in_use;
  return RemoteRequestSlot();
}

void release_remote_request_slot() {
  Gate& g = gate();
  {
    std::lock_guard lock(g.mutex);
    // The count is unsigned: going below zero would wrap to a huge value and make every later
    // acquire time out.
    if (g.in_use > 0) --g.in_use;
  }
  // Notified after the lock is dropped, so the woken thread does not at once block on the mutex.
  // One freed slot can serve only one waiter.
  g.freed.notify_one();
}

}  // namespace zuno::shell
