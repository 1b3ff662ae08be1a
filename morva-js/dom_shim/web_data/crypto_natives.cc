// The crypto object's natives over OpenSSL: random bytes from the system's generator for `getRandomValues`, and
// the SHA-256 of `subtle.digest`.
#include <openssl/rand.h>

#include <climits>
#include <string>

#include "morva-base/sha256.h"
#include "morva-js/dom_shim/web_data/native_buffers.h"
#include "morva-js/dom_shim/web_data/web_data_natives.h"

namespace morva::js {

namespace {

// The Web Cryptography API's bound on one `getRandomValues` call.
constexpr std::size_t kMaxRandomBytes = 65536;

// Float arrays and DataView are array buffer views too, but they are left out here, which gives
// them the TypeMismatchError in `fill_random`.
bool is_integer_array(v8::Local<v8::Value> value) {
  return value->IsInt8Array() || value->IsUint8Array() || value->IsUint8ClampedArray() || value->IsInt16Array() ||
         value->IsUint16Array() || value->IsInt32Array() || value->IsUint32Array() || value->IsBigInt64Array() ||
         value->IsBigUint64Array();
}

// Fills the caller's array in place. The checks run from the widest to the narrowest, so each kind
// of bad argument gets its own error name, and no byte is written before all of them pass.
base::Result<ScriptValue> fill_random(const NativeArgs& args) {
  const v8::Local<v8::Value> value = native_local_arg(args, 0);
  if (!value->IsArrayBufferView()) return base::fail("TypeError: getRandomValues needs an integer typed array");
  if (!is_integer_array(value)) return base::fail("TypeMismatchError: getRandomValues needs an integer typed array");
  // The bound is on bytes, not elements: a Uint32Array of 16384 elements is 65536 bytes and
  // passes, one of 16385 is 65540 and fails.
  const std::size_t length = value.As<v8::ArrayBufferView>()->ByteLength();
  if (length > kMaxRandomBytes) {
    return base::fail("QuotaExceededError: The array's byte length (" + std::to_string(length) +
                      ") exceeds the 65536 bytes of entropy one call may take");
  }
  const std::optional<std::span<std::uint8_t>> bytes = buffer_source_bytes(value);
  // An empty array needs no random bytes and succeeds as it is. The cast to int cannot overflow,
  // since the length is at most 65536 by now. OpenSSL reports success as 1.
  if (bytes && !bytes->empty() && RAND_bytes(bytes->data(), static_cast<int>(bytes->size())) != 1) {
    return base::fail("OperationError: the system's random generator failed");
  }
  // The same array object goes back, not a copy.
  return native_arg(args, 0);
}

base::Result<ScriptValue> digest(const NativeArgs& args) {
  const std::string name = native_arg_string(args, 0);
  // Compared exactly as given, so "sha-256" is refused.
  if (name != "SHA-256") return base::fail("TypeError: Unsupported digest algorithm: " + name);
  const std::optional<std::span<std::uint8_t>> bytes = buffer_source_bytes(native_local_arg(args, 1));
  if (!bytes) return base::fail("TypeError: digest data must be an ArrayBuffer or ArrayBufferView");
  base::Sha256 hasher;
  hasher.update(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  const std::array<std::uint8_t, 32> sum = hasher.finish();
  v8::Isolate* isolate = args.info().GetIsolate();
  // The hash is copied into a fresh buffer of 32 bytes that the script owns; the input is only
  // read.
  v8::Local<v8::ArrayBuffer> buffer = v8::ArrayBuffer::New(isolate, sum.size());
  std::copy(sum.begin(), sum.end(), static_cast<std::uint8_t*>(buffer->GetBackingStore()->Data()));
  return native_local_result(args, buffer, "RangeError: Array buffer allocation failed");
}

}  // namespace

base::Result<void> register_crypto_natives(EngineRealm& realm) {
  MORVA_TRY(register_global_fn(realm, "__morva_crypto_fill", fill_random));
  MORVA_TRY(register_global_fn(realm, "__morva_crypto_digest", digest));
  return {};
}

}  // namespace morva::js
