/*
 * Runs the asset work a script asks for on detached worker threads, one per job, and answers the
 * script at once with a job id or an error text. queue_asset_job checks the limits, gathers the
 * pixels the job needs, admits it to AssetState and moves a JobWork into its thread. run_asset_job
 * then loads, decodes, encodes or stores a media file, and its outcome returns through the
 * completion sink. The worker is never handed the AssetState itself, which stays behind the shared
 * cell. install_asset_natives exposes all this to scripts, along with object URLs and the binding
 * of images to elements.
 */
#include "morva-js/assets/asset_jobs.h"

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <expected>
#include <span>
#include <system_error>
#include <thread>

#include "engine-config/config.h"
#include "morva-base/env.h"
#include "morva-base/json/text.h"
#include "morva-base/private_files.h"
#include "morva-base/text.h"
#include "morva-js/assets/canvas_images.h"
#include "morva-js/assets/decode.h"
#include "morva-js/assets/encode.h"
#include "morva-js/assets/object_urls.h"
#include "morva-js/engine/v8/native.h"
#include "morva-js/dom_shim/canvas/canvas_state.h"
#include "morva-js/engine/v8/realm.h"
#include "zog-draw/image/decode.h"

namespace morva::js {

namespace {

using base::json::Json;

std::string error_answer(std::string_view text) { return base::json::to_text(Json{{"error", text}}); }

// A value of the wrong type counts as missing, so a request with "method": 5 is read as "GET".
std::string text_field(const Json& request, const char* key, std::string fallback) {
  const auto found = request.find(key);
  return found != request.end() && found->is_string() ? found->get<std::string>() : std::move(fallback);
}

// The fields of a parsed request the policy reads, with their defaults (all of them for anything but an object).
net::AssetRequest asset_request_of(const Json& request) {
  if (!request.is_object()) return {};
  net::AssetRequest out;
  out.url = text_field(request, "url", "");
  out.method = text_field(request, "method", "GET");
  out.body_base64 = text_field(request, "body", "");
  out.mode = text_field(request, "mode", "cors");
  out.credentials = text_field(request, "credentials", "same-origin");
  out.redirect = text_field(request, "redirect", "follow");
  out.kind = text_field(request, "kind", "fetch");
  if (const auto headers = request.find("headers"); headers != request.end() && headers->is_object()) {
    for (const auto& [name, value] : headers->items()) {
      // A header whose value is not a string is dropped, and the rest of the request still stands.
      if (value.is_string()) out.headers.emplace_back(name, value.get<std::string>());
    }
  }
  return out;
}

// A job and everything its worker owns.
struct JobWork {
  std::uint64_t id = 0;
  Json request;
  // Bytes the script passed with the call; only a "bitmap" job reads them.
  std::optional<std::vector<std::uint8_t>> bytes;
  // Pixels gathered before the thread starts, since the worker cannot reach the canvas or the
  // image table.
  std::optional<RgbaBitmap> source;
  // Shared with the job's entry in the table, so a cancel made there is seen by the running
  // worker.
  std::shared_ptr<std::atomic<bool>> cancel;
  std::shared_ptr<const net::AssetTransport> transport;
  std::shared_ptr<std::function<void()>> notifier;
  CompletionSink sink;
};

AssetOutcome fail(std::string text) { return AssetError{std::move(text)}; }

// Runs on the worker and is given the cancel flag by reference. The error is a text led by its
// exception name, as in the other failures here.
std::expected<net::AssetResponse, std::string> load(const JobWork& work) {
  if (!work.transport) return std::unexpected("TypeError: the page has no asset transport");
  return net::check_asset_request_policy(*work.transport, asset_request_of(work.request), *work.cancel);
}

DecodedImage decoded(const RgbaBitmap& bitmap) {
  DecodedImage image;
  // The bitmap holds its pixels by pointer and the image holds them by value, so this copies them.
  // A bitmap without pixels leaves the image's own empty default.
  if (bitmap.pixels) image.pixels = *bitmap.pixels;
  image.width = bitmap.width;
  image.height = bitmap.height;
  image.color_space = bitmap.color_space;
  image.premultiplied = bitmap.premultiplied;
  image.origin_clean = bitmap.origin_clean;
  return image;
}

std::span<const std::uint8_t> as_bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

bool is_streaming_type(std::string_view content_type) {
  // Cuts the parameters off and ignores case: "Application/X-MPEGURL; charset=utf-8" becomes
  // "application/x-mpegurl". Without a ';' the find gives npos and substr keeps the whole text.
  const std::string essence = base::ascii_lowercase(base::trim_ascii(content_type.substr(0, content_type.find(';'))));
  return essence == "application/vnd.apple.mpegurl" || essence == "application/x-mpegurl" ||
         essence == "audio/mpegurl" || essence == "audio/x-mpegurl" || essence == "application/dash+xml";
}

std::string header_of(const net::AssetResponse& response, std::string_view name) {
  for (const auto& [key, value] : response.headers) {
    // The name is compared byte for byte and the first match wins; a header that is not there
    // reads as empty.
    if (key == name) return value;
  }
  return {};
}

AssetOutcome prepare_media(const JobWork& work) {
  auto response = load(work);
  if (!response) return fail(std::move(response.error()));
  if (response->status < 200 || response->status > 299) return fail("NotSupportedError: media HTTP status");
  // The body is looked at too, because an HLS playlist starts with "#EXTM3U" whatever type the
  // server gave it. Either sign ends the job before a file is written.
  if (is_streaming_type(header_of(*response, "content-type")) || response->body.starts_with("#EXTM3U")) {
    return MediaSourceData{.streaming = true};
  }
  base::Result<std::string> path = write_media_file(media_extension(text_field(work.request, "url", "")), response->body);
  if (!path) return fail("NotReadableError: " + path.error().one_line());
  return MediaSourceData{.file_path = *path,
                         .owned_file = std::make_shared<const OwnedTempFile>(*path),
                         .byte_length = response->body.size(),
                         .origin_clean = response->origin_clean};
}

// Picks the work by kind. "canvas-encode" and "bitmap" use what the job already carries and return
// before the load; "image" loads and then decodes; any kind not named here is treated as a fetch.
AssetOutcome run_job(const JobWork& work) {
  if (work.cancel->load(std::memory_order_acquire)) return fail("AbortError: request cancelled");
  const std::string kind = text_field(work.request, "kind", "fetch");
  if (kind == "canvas-encode") return AssetValue{base::json::to_text(encode_canvas(work.request, work.source))};
  if (kind == "media-source") return prepare_media(work);
  if (kind == "bitmap") {
    std::optional<std::span<const std::uint8_t>> bytes;
    // A view into the job's own bytes, valid because `work` outlives the decode.
    if (work.bytes) bytes = std::span<const std::uint8_t>(*work.bytes);
    base::Result<RgbaBitmap> bitmap = decode_image_bitmap(work.request, bytes, work.source);
    if (!bitmap) return fail(bitmap.error().one_line());
    return decoded(*bitmap);
  }
  auto response = load(work);
  if (!response) return fail(std::move(response.error()));
  if (kind == "image") {
    // An image needs a 2xx status, while a fetch hands its response to the script whatever the
    // status is.
    if (response->status < 200 || response->status > 299) return fail("InvalidStateError: image HTTP status");
    base::Result<RgbaBitmap> bitmap = decode_image_bitmap(work.request, as_bytes(response->body), std::nullopt);
    if (!bitmap) return fail(bitmap.error().one_line());
    // The bitmap was decoded from bare bytes, so the origin flag has to come from the response,
    // and before decoded() copies it into the image.
    bitmap->origin_clean = response->origin_clean;
    DecodedImage image = decoded(*bitmap);
    // An image of no raster format decoded as SVG: canvases render it afresh at the size they draw it.
    if (!zog::draw::read_image_header(as_bytes(response->body))) {
      image.extra_bytes = std::vector<std::uint8_t>(response->body.begin(), response->body.end());
    }
    return image;
  }
  return AssetValue{asset_response_json(*response)};
}

void run_asset_job(JobWork work) {
  AssetOutcome outcome = run_job(work);
  // Checked again because the cancel may have come while the job ran; the finished outcome is then
  // thrown away. A completion is sent even so, since settling it is what takes the job out of the
  // table.
  if (work.cancel->load(std::memory_order_acquire)) outcome = fail("AbortError: cancelled");
  (void)work.sink.send(AssetCompletion{work.id, std::move(outcome)});
  // Called after the send, so that whoever it wakes finds the completion waiting. The pointer may
  // be null and the function may be empty, hence both tests.
  if (work.notifier && *work.notifier) (*work.notifier)();
}

std::uint64_t token_argument(const NativeArgs& args, std::size_t index) {
  const double value = native_arg_f64(args, index, 0);
  // Written as a negated comparison so that NaN fails it as well, along with zero and negatives. 0
  // stands for no token. Fractions are cut off: 2.9 gives 2.
  if (!(value >= 1)) return 0;
  // The literal is 2^64. Casting a double that large to 64 bits is undefined, so such values are
  // pinned to the maximum first.
  if (value >= 1.8446744073709552e19) return std::numeric_limits<std::uint64_t>::max();
  return static_cast<std::uint64_t>(value);
}

std::optional<std::uint64_t> unsigned_field(const Json& request, const char* key) {
  const auto found = request.find(key);
  // The parser marks whole numbers without a minus sign as unsigned, so 7 is accepted while -7,
  // 7.0 and "7" count as missing.
  if (found == request.end() || !found->is_number_unsigned()) return std::nullopt;
  return found->get<std::uint64_t>();
}

// The export's pixels, read through the page's canvas realm: none for a canvas without pixels (a side of 0) or
// one too large to export, both of which encode as the empty picture.
std::expected<std::optional<RgbaBitmap>, std::string> canvas_encode_pixels(const base::SharedCell<AssetState>& assets,
                                                                          const Json& request) {
  // The canvas realm is held weakly and may be gone by now. The borrow of the assets ends with
  // this statement, before the realm itself is borrowed.
  const std::optional<base::SharedCell<CanvasRealm>> realm = assets.borrow()->canvas_realm.upgrade();
  if (!realm) return std::unexpected("InvalidStateError: canvas realm unavailable");
  CanvasPixelsAnswer pixels = read_canvas_pixels(*realm->borrow_mut(), request);
  if (auto* refused = std::get_if<std::string>(&pixels)) {
    // Too large to export is an answer here and not a failure: the job goes on without pixels.
    if (*refused == "QuotaExceededError") return std::nullopt;
    return std::unexpected(*refused + ": canvas snapshot failed");
  }
  if (auto* bitmap = std::get_if<RgbaBitmap>(&pixels)) return std::optional<RgbaBitmap>(std::move(*bitmap));
  return std::nullopt;
}

}  // namespace

net::AssetRequest asset_request_from_json(std::string_view request_text) {
  // Text that does not parse becomes an empty object, so the caller gets a request made of
  // defaults instead of an error.
  return asset_request_of(base::json::parse_json_text(request_text).value_or(Json::object()));
}

std::string asset_response_json(const net::AssetResponse& response) {
  // For these two types the script may learn only the type and the redirect flag: the status turns
  // to 0, and the status text, URL, headers and body come out empty.
  const bool opaque = response.type == "opaque" || response.type == "opaqueredirect";
  Json headers = Json::object();
  if (!opaque) {
    for (const auto& [name, value] : response.headers) headers[name] = value;
  }
  Json value = {{"status", opaque ? 0 : response.status},
                {"statusText", opaque ? "" : response.status_text},
                {"url", opaque ? "" : response.url},
                {"headers", std::move(headers)},
                {"body", opaque ? std::string() : base::encode_base64(response.body)},
                {"type", response.type},
                {"redirected", response.redirected}};
  return base::json::to_text(value);
}

base::Result<std::filesystem::path> media_cache_folder() {
  const std::optional<std::filesystem::path> profile = config::user_profile_folder();
  if (!profile) return base::fail("no user profile folder");
  return base::open_private_folder(*profile / ".morva" / "media-cache");
}

base::Result<std::string> write_media_file(std::string_view extension, std::string_view body) {
  MORVA_TRY_ASSIGN(const std::filesystem::path folder, media_cache_folder());
  // mkstemps replaces the six X's in place, so `name` holds the real path afterwards. The suffix
  // it must leave alone is the dot and the extension: 4 characters for "mp4".
  std::string name = (folder / "morva-media-XXXXXX.").string() + std::string(extension);
  // O_EXCL: a name someone planted (a link included) is never opened, a fresh one is made instead.
  const int fd = ::mkstemps(name.data(), static_cast<int>(extension.size() + 1));
  if (fd < 0) return base::fail(std::strerror(errno));
  std::size_t written = 0;
  // write may take fewer bytes than asked for, so the loop goes on from what has been written. A
  // signal before any byte was taken (EINTR) is only a reason to try again. An empty body leaves
  // an empty file.
  while (written < body.size()) {
    const ssize_t n = ::write(fd, body.data() + written, body.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Saved first, because close and remove may change errno. The partly written file is then
      // deleted.
      const std::string error = std::strerror(errno);
      ::close(fd);
      std::error_code ignored;
      std::filesystem::remove(name, ignored);
      return base::fail(error);
    }
    written += static_cast<std::size_t>(n);
  }
  ::close(fd);
  return name;
}

// Takes the extension from the URL's path, so a query plays no part: "/a/clip.webm?x=1" gives
// "webm". Whatever cannot be used falls back to "mp4".
std::string media_extension(std::string_view url) {
  const base::Result<base::Url> parsed = base::Url::parse(url);
  if (!parsed) return "mp4";
  const std::string path = parsed->pathname();
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos) return "mp4";
  const std::string extension = path.substr(dot + 1);
  // The result becomes part of a file name, so only 1 to 8 ASCII letters or digits pass. This also
  // catches a dot in a folder name: "/v1.2/clip" yields "2/clip", whose slash fails the test.
  const bool plain = !extension.empty() && extension.size() <= 8 &&
                     std::all_of(extension.begin(), extension.end(), base::is_ascii_alphanumeric);
  return plain ? extension : "mp4";
}

// Returns JSON text, either {"id":7} or {"error":"..."}. An id means the job was admitted and its
// thread started; the outcome comes later as a completion.
std::string queue_asset_job(const base::SharedCell<AssetState>& assets, std::string_view request_text,
                            std::optional<std::vector<std::uint8_t>> bytes) {
  Json request = base::json::parse_json_text(request_text).value_or(Json::object());
  if (!request.is_object()) request = Json::object();
  const auto kind = request.find("kind");
  const bool is_fetch = kind != request.end() && kind->is_string() && kind->get<std::string>() == "fetch";
  {
    // Checked before any pixels are read, so a full table costs no canvas copy. The block ends
    // this borrow, because the steps below borrow the cell again, one of them mutably.
    const auto state = assets.borrow();
    if (state->jobs.size() >= kMaxPendingAssetJobs || (!is_fetch && state->jobs.size() >= kMaxPendingOtherJobs)) {
      return error_answer("QuotaExceededError: too many pending asset jobs");
    }
  }
  const std::string kind_text = kind != request.end() && kind->is_string() ? kind->get<std::string>() : "fetch";
  // The pixels are taken now, on the UI thread: drawing after the call is not part of the job's picture.
  std::optional<RgbaBitmap> source;
  if (kind_text == "canvas-encode") {
    std::expected<std::optional<RgbaBitmap>, std::string> pixels = canvas_encode_pixels(assets, request);
    if (!pixels) return error_answer(pixels.error());
    // May still be empty, for a canvas that has no pixels to export; the encoder is given that as
    // it is.
    source = std::move(*pixels);
  } else if (const auto canvas = request.find("canvas"); canvas != request.end()) {
    std::expected<RgbaBitmap, std::string> pixels = snapshot_canvas_source(*assets.borrow(), *canvas);
    if (!pixels) return error_answer(pixels.error());
    source = std::move(*pixels);
  }

  auto state = assets.borrow_mut();
  // The total is tested once more under the borrow that admits the job, so the count and the
  // admission belong together.
  if (state->jobs.size() >= kMaxPendingAssetJobs) return error_answer("QuotaExceededError: too many pending asset jobs");
  if (bytes && bytes->size() > net::kAssetByteBudget) {
    return error_answer("QuotaExceededError: asset byte budget exceeded");
  }
  // A decoded image is named by its token. It is looked up only when no canvas has supplied the
  // source, which it would otherwise overwrite.
  if (const std::optional<std::uint64_t> token = unsigned_field(request, "image");
      token && !request.contains("canvas") && kind_text != "canvas-encode") {
    std::expected<RgbaBitmap, std::string> image = lookup_decoded_image(*state, *token);
    if (!image) return error_answer("InvalidStateError: closed image");
    source = std::move(*image);
  }
  // Admission comes first because it creates the table entry whose cancel flag the job shares
  // below.
  const std::uint64_t id = state->admit_job();
  // The request is moved away here, so `kind` and other iterators into it must not be used from
  // now on; `kind_text` is a copy.
  JobWork work{.id = id,
               .request = std::move(request),
               .bytes = std::move(bytes),
               .source = std::move(source),
               .cancel = state->jobs.at(id).cancel,
               .transport = state->transport,
               .notifier = state->notifier,
               .sink = state->completion_sink()};
  try {
    // Detached, so nothing ever joins the worker: it must own or share whatever it uses, and it
    // can report only through the sink.
    std::thread(run_asset_job, std::move(work)).detach();
  } catch (const std::system_error&) {
    // The job never runs: it must not count as pending.
    state->jobs.erase(id);
    return error_answer("OperationError: asset worker could not start");
  }
  return "{\"id\":" + std::to_string(id) + "}";
}

base::Result<void> install_asset_natives(EngineRealm& realm, const base::SharedCell<AssetState>& assets) {
  const NativeFn request = [assets](const NativeArgs& args) -> base::Result<ScriptValue> {
    return ScriptValue::string(queue_asset_job(assets, native_arg_string(args, 0), native_arg_bytes(args, 1)));
  };
  const NativeFn cancel = [assets](const NativeArgs& args) -> base::Result<ScriptValue> {
    // Id 0 means the argument held no usable id, and the call then does nothing.
    if (const std::uint64_t id = token_argument(args, 0); id != 0) assets.borrow_mut()->cancel_job(id);
    return ScriptValue::undefined();
  };
  const NativeFn close_image = [assets](const NativeArgs& args) -> base::Result<ScriptValue> {
    if (const std::uint64_t token = token_argument(args, 0); token != 0) assets.borrow_mut()->close_image(token);
    return ScriptValue::undefined();
  };
  const NativeFn resource_url = [assets](const NativeArgs& args) -> base::Result<ScriptValue> {
    // Copies the shared pointer, so the cell is no longer borrowed while the URL is resolved. No
    // transport and a URL that does not resolve both give an empty string.
    const auto transport = assets.borrow()->transport;
    if (!transport) return ScriptValue::string("");
    base::Result<base::Url> resolved = net::resolve_asset_url(*transport, native_arg_string(args, 0));
    return ScriptValue::string(resolved ? resolved->href() : std::string());
  };
  const NativeFn object_url = [assets](const NativeArgs& args) -> base::Result<ScriptValue> {
    const auto state = assets.borrow();
    const net::AssetOrigin origin = state->transport ? state->transport->origin : net::AssetOrigin{};
    const std::string url = native_arg_string(args, 0);
    // One native does two jobs: a non-empty first argument revokes that URL, an empty one creates
    // a new URL from the bytes in the second argument. Missing bytes make an empty object.
    if (!url.empty()) {
      revoke_object_url(origin, url);
      return ScriptValue::string("");
    }
    std::optional<std::vector<std::uint8_t>> bytes = native_arg_bytes(args, 1);
    auto shared = std::make_shared<const std::string>(bytes ? std::string(bytes->begin(), bytes->end()) : std::string());
    std::optional<std::string> made =
        create_object_url(origin, state->realm_id, native_arg_string(args, 2), std::move(shared));
    return ScriptValue::string(made.value_or(""));
  };
  const NativeFn image_bind = [assets](const NativeArgs& args) -> base::Result<ScriptValue> {
    const std::string node = native_arg_string(args, 0);
    const std::string url = native_arg_string(args, 1);
    const std::uint64_t token = token_argument(args, 2);
    auto state = assets.borrow_mut();
    // The token must name a retained image, and the texts are capped at 8192 bytes for the URL and
    // 64 for the node. With the table full, a node that is already bound can still change its
    // image, since that adds no entry. A refused binding returns undefined just like an accepted
    // one.
    const bool bindable = state->images.contains(token) && !url.empty() && url.size() <= 8192 &&
                          node.size() <= 64 &&
                          (state->element_images.size() < kMaxElementImageBindings || state->element_images.contains(node));
    if (bindable) {
      state->changed_element_images.insert(node);
      state->element_images.insert_or_assign(node, ElementImageBinding{url, token});
    }
    return ScriptValue::undefined();
  };
  // The first registration that fails ends the install with its error, and the ones after it are
  // not tried.
  MORVA_TRY(register_global_fn(realm, "__morva_asset_request", request));
  MORVA_TRY(register_global_fn(realm, "__morva_asset_cancel", cancel));
  MORVA_TRY(register_global_fn(realm, "__morva_image_close", close_image));
  MORVA_TRY(register_global_fn(realm, "__morva_resource_url", resource_url));
  MORVA_TRY(register_global_fn(realm, "__morva_object_url", object_url));
  MORVA_TRY(register_global_fn(realm, "__morva_image_bind", image_bind));
  return {};
}

}  // namespace morva::js
