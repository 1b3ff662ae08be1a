/*
 * Sets up a page's web data objects in a realm by evaluating built-in scripts, grouped into steps
 * that callers can run one at a time or all together. Each step goes through one switch, which
 * registers the native functions a group of scripts needs before it evaluates those scripts. The
 * first failure ends the step and is passed to the caller, with no rollback of what already ran.
 * The code keeps no mutable state of its own: what is already installed is read from the realm's
 * globals, so several steps can ask for the same natives or scripts and still be run separately.
 */
#include "morva-js/dom_shim/web_data/web_data.h"

#include <array>
#include <charconv>
#include <string>
#include <string_view>

#include "morva-js/dom_shim/web_data/web_data_natives.h"
#include "morva-js/dom_shim/web_data/web_data_scripts.h"
#include "morva-js/engine/v8/native.h"
#include "morva-js/engine_runtime/builtin_scripts.h"

namespace morva::js {

namespace {

// A page-side script and the name it compiles under (its key in the process's code cache).
struct DataScript {
  // Serves as the code cache key, so two different scripts must not share a name.
  std::string_view name;
  // Points at the script's view instead of copying it, so the constants below need only its
  // address at compile time; the text itself is read when the script is evaluated.
  const std::string_view* text;
};

constexpr DataScript kDataHelpers{"morva:data-helpers", &kDataHelpersScript};
constexpr DataScript kDomMatrix{"morva:dom-matrix", &kDomMatrixScript};
constexpr DataScript kVisualViewport{"morva:visual-viewport", &kVisualViewportScript};
constexpr DataScript kConsole{"morva:console", &kConsoleScript};
constexpr DataScript kStreams{"morva:streams", &kStreamsScript};
constexpr DataScript kWritableStreams{"morva:writable-streams", &kWritableStreamsScript};
constexpr DataScript kFormData{"morva:form-data", &kFormDataScript};
constexpr DataScript kFetchObjects{"morva:fetch-objects", &kFetchObjectsScript};
constexpr DataScript kFetch{"morva:fetch", &kFetchScript};
constexpr DataScript kXmlHttpRequest{"morva:xml-http-request", &kXmlHttpRequestScript};
constexpr DataScript kUrlSearchParams{"morva:url-search-params", &kUrlSearchParamsScript};
constexpr DataScript kUrl{"morva:url", &kUrlScript};
constexpr DataScript kAbortSignals{"morva:abort-signals", &kAbortSignalsScript};
constexpr DataScript kBase64{"morva:base64", &kBase64Script};
constexpr DataScript kCrypto{"morva:crypto", &kCryptoScript};
constexpr DataScript kTextCodecs{"morva:text-codecs", &kTextCodecsScript};
constexpr DataScript kImageData{"morva:image-data", &kImageDataScript};
constexpr DataScript kImages{"morva:images", &kImagesScript};
constexpr DataScript kDragData{"morva:drag-data", &kDragDataScript};
constexpr DataScript kClipboard{"morva:clipboard", &kClipboardScript};
constexpr DataScript kBlob{"morva:blob", &kBlobScript};
constexpr DataScript kFileReader{"morva:file-reader", &kFileReaderScript};
// The engine's own queue scaffolding, again: it does nothing where engine creation installed it.
constexpr DataScript kQueueFallback{"morva:browser-compat", &kBrowserCompatScript};
constexpr DataScript kIdleCallbacks{"morva:idle-callbacks", &kIdleCallbacksScript};
constexpr DataScript kStructuredClone{"morva:structured-clone", &kStructuredCloneScript};
constexpr DataScript kDocumentScroller{"morva:document-scroller", &kDocumentScrollerScript};

base::Result<void> evaluate(EngineRealm& realm, const DataScript& script) {
  MORVA_TRY(eval_builtin_script(realm, script.name, *script.text));
  return {};
}

// Registers a group of natives unless the engine has them (known by one of their names).
base::Result<void> ensure_natives(EngineRealm& realm, std::string_view probe,
                                  base::Result<void> (*register_group)(EngineRealm&)) {
  // A failed lookup is returned as an error, not taken as a missing group. A global of any kind
  // other than a function counts as missing and leads to registration. Since one name answers for
  // the whole group, the probe has to be a name that the group itself registers.
  MORVA_TRY_ASSIGN(ScriptValue existing, get_global(realm, probe));
  if (existing.kind() == ScriptValueKind::Function) return {};
  return register_group(realm);
}

// Within a case the order matters: natives come first, then shared scripts, then the scripts that
// build on them. Shared parts are requested again by each step that lists them, so a step does not
// depend on an earlier one for them. In a full run the stream script is evaluated three times, by
// Network, CodecsAndImages and BlobAndFileReader, which relies on a repeated evaluation leaving
// existing definitions alone.
base::Result<void> run_step(EngineRealm& realm, WebDataStep step) {
  switch (step) {
    case WebDataStep::Geometry:
      MORVA_TRY(evaluate(realm, kDomMatrix));
      return evaluate(realm, kVisualViewport);
    case WebDataStep::Console:
      return evaluate(realm, kConsole);
    case WebDataStep::Network:
      MORVA_TRY(ensure_natives(realm, "__morva_text_decode", register_text_codec_natives));
      MORVA_TRY(evaluate(realm, kDataHelpers));
      MORVA_TRY(evaluate(realm, kStreams));
      MORVA_TRY(evaluate(realm, kFormData));
      MORVA_TRY(evaluate(realm, kFetchObjects));
      MORVA_TRY(evaluate(realm, kFetch));
      return evaluate(realm, kXmlHttpRequest);
    case WebDataStep::UrlAndAbort:
      MORVA_TRY(ensure_natives(realm, "__morva_text_decode", register_text_codec_natives));
      // Probed separately from the codec natives, because an earlier Network step may have
      // registered those but does not register this one.
      MORVA_TRY(ensure_natives(realm, "__morva_url", register_url_native));
      MORVA_TRY(evaluate(realm, kDataHelpers));
      MORVA_TRY(evaluate(realm, kUrlSearchParams));
      MORVA_TRY(evaluate(realm, kUrl));
      return evaluate(realm, kAbortSignals);
    case WebDataStep::Base64:
      return evaluate(realm, kBase64);
    case WebDataStep::Crypto:
      MORVA_TRY(ensure_natives(realm, "__morva_crypto_fill", register_crypto_natives));
      MORVA_TRY(evaluate(realm, kDataHelpers));
      return evaluate(realm, kCrypto);
    case WebDataStep::CodecsAndImages:
      MORVA_TRY(ensure_natives(realm, "__morva_text_decode", register_text_codec_natives));
      MORVA_TRY(evaluate(realm, kDataHelpers));
      MORVA_TRY(evaluate(realm, kTextCodecs));
      // The encoding streams stand on the codecs and on the readable streams.
      MORVA_TRY(evaluate(realm, kStreams));
      MORVA_TRY(evaluate(realm, kWritableStreams));
      MORVA_TRY(evaluate(realm, kImageData));
      MORVA_TRY(evaluate(realm, kImages));
      MORVA_TRY(evaluate(realm, kDragData));
      return evaluate(realm, kClipboard);
    case WebDataStep::BlobAndFileReader:
      MORVA_TRY(ensure_natives(realm, "__morva_text_decode", register_text_codec_natives));
      MORVA_TRY(evaluate(realm, kStreams));
      MORVA_TRY(evaluate(realm, kBlob));
      return evaluate(realm, kFileReader);
    case WebDataStep::QueueFallback:
      return evaluate(realm, kQueueFallback);
    case WebDataStep::IdleCallbacks:
      return evaluate(realm, kIdleCallbacks);
    case WebDataStep::StructuredClone:
      MORVA_TRY(ensure_natives(realm, "__morva_structured_clone", register_structured_clone_native));
      MORVA_TRY(evaluate(realm, kDataHelpers));
      return evaluate(realm, kStructuredClone);
    case WebDataStep::DocumentScroller:
      return evaluate(realm, kDocumentScroller);
  }
  // Reached only by a value that is not one of the enumerators, since every case returns; such a
  // step installs nothing and reports success.
  return {};
}

// The order here is the order of a full install and the one callers see. The array takes its size
// from the list, so a new step left out of it still compiles but is skipped by a full install; it
// needs an entry here as well as a case in the switch.
constexpr std::array kSteps{
    WebDataStep::Geometry,        WebDataStep::Console,
    WebDataStep::Network,         WebDataStep::UrlAndAbort,
    WebDataStep::Base64,          WebDataStep::Crypto,
    WebDataStep::CodecsAndImages, WebDataStep::BlobAndFileReader,
    WebDataStep::QueueFallback,   WebDataStep::IdleCallbacks,
    WebDataStep::StructuredClone, WebDataStep::DocumentScroller,
};

}  // namespace

// The span views a constant with static storage, so callers may keep it.
std::span<const WebDataStep> web_data_steps() { return kSteps; }

base::Result<void> install_web_data_step(EngineRealm& realm, WebDataStep step) { return run_step(realm, step); }

// Stops at the first failing step: if Network fails, Geometry and Console stay installed and
// UrlAndAbort is not tried.
base::Result<void> install_web_data(EngineRealm& realm) {
  for (const WebDataStep step : kSteps) MORVA_TRY(install_web_data_step(realm, step));
  return {};
}

base::Result<void> set_visual_viewport(EngineRealm& realm, double width, double height) {
  // Writes the shortest text that reads back as the same double, with a point as decimal mark in
  // any locale. That takes at most 24 characters, so the buffer suffices and the error code is not
  // checked. No terminating null is written, hence the string built from a pointer range. Large
  // values may come out in exponent form, 100000 as 1e+05, which JavaScript reads as the same
  // number. Both sizes must be finite, as inf and nan are not JavaScript number literals.
  auto number = [](double value) {
    char buffer[32];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, written.ptr);
  };
  // A width of 390 and a height of 844.5 give __morva_visual_viewport_set(390, 844.5, 0, 0, 1).
  // The function has to exist in the realm by then, otherwise the evaluation fails and that error
  // is returned.
  const std::string call = "__morva_visual_viewport_set(" + number(width) + ", " + number(height) + ", 0, 0, 1)";
  MORVA_TRY(eval_script(realm, call, "morva:visual-viewport-set"));
  return {};
}

}  // namespace morva::js
