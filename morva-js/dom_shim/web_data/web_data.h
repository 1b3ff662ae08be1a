// The page's web data and platform objects: geometry (DOMMatrix, the visual viewport, the document scroller), the
// console, crypto, streams, Headers, Request, Response, fetch, XMLHttpRequest, abort signals, URL and
// URLSearchParams, Base64, text codecs, ImageData, images and image bitmaps, Blob, File, FileReader, idle
// callbacks, structured clone and the queue fallback, each a page-side script, some over natives of their own
// (web_data_natives.h).
//
// The DOM shim installs them as steps of its own, interleaved with the DOM prelude, by calling
// `install_web_data_step` at the place of each step, in the order of `web_data_steps()`:
//
// | step              | the DOM shim runs it                                                               |
// |-------------------|------------------------------------------------------------------------------------|
// | Geometry          | after the selection script (DOMMatrix, then the visual viewport); the shim then   |
// |                   | calls `set_visual_viewport` with the page's viewport                               |
// | Console           | right after the console natives (`__morva_console_log`, `_warn`, `_error`)        |
// | Network           | after `emitHttpFetch` is set on `__morva_dom` (streams, Headers/Request/Response, |
// |                   | fetch, XMLHttpRequest); registers the text codec natives first                     |
// | UrlAndAbort       | after the storage objects (`__morva_url`, URLSearchParams, URL, AbortController)   |
// | Base64            | after `performance`                                                                |
// | Crypto            | after the `crypto` object with its `randomUUID` native is set (crypto natives,     |
// |                   | then the crypto script, which keeps that `randomUUID`)                             |
// | CodecsAndImages   | first of the data scripts (text codecs, ImageData, images); the drag-data and     |
// |                   | clipboard scripts follow it                                                        |
// | BlobAndFileReader | after the clipboard script (the stream script again, Blob, FileReader)            |
// | QueueFallback     | first of the late scripts, before the event classes                               |
// | IdleCallbacks     | after the event classes                                                            |
// | StructuredClone   | after the error events, before the DOM interfaces                                 |
// | DocumentScroller  | after the form script                                                              |
//
// Every step's scripts define only what the engine lacks (URL and URLSearchParams, Blob, File and FileReader
// always replace theirs), so a step run twice changes nothing. A step fails with the first error text of its
// natives' registration or its scripts' evaluation; what it installed before stays.
#pragma once

#include <span>

#include "morva-base/error.h"
#include "morva-js/engine/v8/realm.h"

namespace morva::js {

enum class WebDataStep {
  Geometry,
  Console,
  Network,
  UrlAndAbort,
  Base64,
  Crypto,
  CodecsAndImages,
  BlobAndFileReader,
  QueueFallback,
  IdleCallbacks,
  StructuredClone,
  DocumentScroller,
};

// The steps in the order the DOM shim runs them.
[[nodiscard]] std::span<const WebDataStep> web_data_steps();

[[nodiscard]] base::Result<void> install_web_data_step(EngineRealm& realm, WebDataStep step);

// Every step in order: the web data objects of an engine without the DOM prelude.
[[nodiscard]] base::Result<void> install_web_data(EngineRealm& realm);

// Tells the page its visual viewport: `width` by `height` CSS pixels, offsets 0, scale 1 (the script error text
// on failure).
[[nodiscard]] base::Result<void> set_visual_viewport(EngineRealm& realm, double width, double height);

}  // namespace morva::js
