/*
 * Gives the page its UUIDs: `install_crypto_natives` finds or makes the global object and hangs on
 * it a function that draws 16 new bytes per call and formats them with `uuid_v4_text`, which uses
 * no randomness itself, so equal bytes give equal text.
 */
#include "morva-js/dom_shim/web_data/crypto_object.h"

#include <span>

#include "morva-js/dom_shim/core/os_random.h"
#include "morva-js/engine/v8/native.h"

namespace morva::js {

std::string uuid_v4_text(std::array<std::uint8_t, 16> bytes) {
  // Only the marked bits are forced: 0xFF becomes 0x4F here and 0xBF in byte 8.
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);
  constexpr char kHex[] = "0123456789abcdef";
  std::string text;
  text.reserve(36);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i == 4 || i == 6 || i == 8 || i == 10) text.push_back('-');
    text.push_back(kHex[bytes[i] >> 4]);
    text.push_back(kHex[bytes[i] & 0x0F]);
  }
  return text;
}

base::Result<void> install_crypto_natives(EngineRealm& realm) {
  // Anything there that is not an object is replaced by a new one.
  MORVA_TRY_ASSIGN(ScriptValue crypto,
                   eval_script(realm, "globalThis.crypto && typeof globalThis.crypto === 'object' ? "
                                      "globalThis.crypto : (globalThis.crypto = {})",
                               "morva:crypto-object"));
  MORVA_TRY(set_function_property(realm, crypto, "randomUUID", [](const NativeArgs&) -> base::Result<ScriptValue> {
    std::array<std::uint8_t, 16> bytes{};
    fill_os_random(bytes);
    return ScriptValue::string(uuid_v4_text(bytes));
  }));
  MORVA_TRY(register_global_fn(realm, "__morva_random_byte", [](const NativeArgs&) -> base::Result<ScriptValue> {
    return ScriptValue::number(random_byte());
  }));
  return {};
}

}  // namespace morva::js
