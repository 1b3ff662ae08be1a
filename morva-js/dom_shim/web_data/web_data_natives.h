// The natives under the page's data objects, each registered as globals of the realm.
//
// Text codecs (`TextDecoder`, `TextEncoder`):
// - `__morva_encoding_for_label` (label) -> the Encoding Standard's name of the encoding the label names ("UTF-8",
//   "windows-1252"), or null for an unknown label.
// - `__morva_text_decode` (encoding name, input, fatal, ignoreBOM, stream, decoder id) -> the decoded text. The
//   input is an ArrayBuffer, a view or undefined (nothing); its bytes are read in place. A decoder id (a positive
//   number) names the state a decode with `stream` leaves for the next call; a decode without `stream` ends that
//   state. With `fatal`, malformed input throws "TypeError: The encoded data was not valid for encoding <name>".
// - `__morva_text_decode_release` (decoder id) -> undefined; forgets what a streaming decode left.
// - `__morva_text_encode` (text) -> a Uint8Array of the text's UTF-8, a lone surrogate written as U+FFFD.
// - `__morva_text_encode_into` (text, Uint8Array) -> {read, written}: the UTF-8 of as many whole characters as fit,
//   `read` counting the UTF-16 units they took.
//
// `__morva_structured_clone` (value) -> a deep copy through the engine's value serializer; what it cannot copy
// throws "DataCloneError: ..." ("DataCloneError: structuredClone: functions cannot be cloned" for a function).
//
// Crypto:
// - `__morva_crypto_fill` (integer typed array) -> the same array, every byte drawn from the system's
//   cryptographically secure generator in one call; "TypeMismatchError: ..." for a float array or a DataView,
//   "QuotaExceededError: ..." beyond 65,536 bytes, "TypeError: ..." for anything else.
// - `__morva_crypto_digest` (algorithm name, data) -> an ArrayBuffer of the SHA-256 digest of the data's bytes
//   (the name normalised by the script); "TypeError: ..." for another name or data that is not a buffer source.
//
// `__morva_url` (request JSON) -> answer JSON: a URL parsed against an optional base with one optional setter
// applied, its parts as the URL object gives them, or "null" when it does not parse.
#pragma once

#include <string>
#include <string_view>

#include "morva-base/error.h"
#include "morva-js/engine/v8/realm.h"

namespace morva::js {

[[nodiscard]] base::Result<void> register_text_codec_natives(EngineRealm& realm);
[[nodiscard]] base::Result<void> register_structured_clone_native(EngineRealm& realm);
[[nodiscard]] base::Result<void> register_crypto_natives(EngineRealm& realm);
[[nodiscard]] base::Result<void> register_url_native(EngineRealm& realm);

// The answer of `__morva_url` to one request text.
[[nodiscard]] std::string url_native_answer(std::string_view request_json);

}  // namespace morva::js
