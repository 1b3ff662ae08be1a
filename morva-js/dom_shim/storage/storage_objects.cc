/*
 * Builds one script object whose methods are native closures over a storage area and publishes it
 * as a global. Each closure holds its own copy of the area handle and borrows the area for the
 * length of one call. A script run as the last step adds the `length` accessor and wraps setItem,
 * so the object and the length native must be in place before it.
 */
#include "morva-js/dom_shim/storage/storage_objects.h"

#include <string>

#include "morva-js/engine/v8/native.h"
#include "morva-web/util/numbers.h"

namespace morva::js {

namespace {

NativeFn get_item(StorageAreaHandle area) {
  return [area](const NativeArgs& args) -> base::Result<ScriptValue> {
    const std::string key = native_arg_wtf8(args, 0);
    // The value is a view, so the borrow stays in a named variable until native_wtf8_string has
    // read it.
    const auto held = area.borrow();
    const std::optional<std::string_view> value = held->get(key);
    return value ? native_wtf8_string(args, *value) : ScriptValue::null();
  };
}

NativeFn set_item(StorageAreaHandle area) {
  return [area](const NativeArgs& args) -> base::Result<ScriptValue> {
    const std::string key = native_arg_wtf8(args, 0);
    const std::string value = native_arg_wtf8(args, 1);
    // A refusal leaves as a native error; the wrapper installed below turns it into the exception
    // a page sees.
    MORVA_TRY(area.borrow_mut()->set(key, value));
    return ScriptValue::undefined();
  };
}

NativeFn remove_item(StorageAreaHandle area) {
  return [area](const NativeArgs& args) -> base::Result<ScriptValue> {
    const std::string key = native_arg_wtf8(args, 0);
    area.borrow_mut()->remove(key);
    return ScriptValue::undefined();
  };
}

NativeFn clear(StorageAreaHandle area) {
  return [area](const NativeArgs&) -> base::Result<ScriptValue> {
    area.borrow_mut()->clear();
    return ScriptValue::undefined();
  };
}

NativeFn key(StorageAreaHandle area) {
  return [area](const NativeArgs& args) -> base::Result<ScriptValue> {
    const std::uint64_t index = web::double_to_u64_count(native_arg_f64(args, 0, 0));
    const auto held = area.borrow();
    // The pointer is read under `held`, as in get_item; null means no key has that index.
    const std::string* found = held->key(index);
    return found ? native_wtf8_string(args, *found) : ScriptValue::null();
  };
}

NativeFn length(StorageAreaHandle area) {
  return [area](const NativeArgs&) -> base::Result<ScriptValue> {
    return ScriptValue::number(static_cast<double>(area.borrow()->size()));
  };
}

}  // namespace

base::Result<void> install_storage_object(EngineRealm& realm, std::string_view name, const StorageAreaHandle& area) {
  MORVA_TRY_ASSIGN(ScriptValue object, build_object(realm, {}));
  MORVA_TRY(set_function_property(realm, object, "getItem", get_item(area)));
  MORVA_TRY(set_function_property(realm, object, "setItem", set_item(area)));
  MORVA_TRY(set_function_property(realm, object, "removeItem", remove_item(area)));
  MORVA_TRY(set_function_property(realm, object, "clear", clear(area)));
  MORVA_TRY(set_function_property(realm, object, "key", key(area)));
  // For "localStorage" this is "__morva_storage_localStorage_length". The name enters the script
  // unescaped, after "globalThis." too, so it must consist of identifier characters.
  const std::string length_native = "__morva_storage_" + std::string(name) + "_length";
  MORVA_TRY(register_global_fn(realm, length_native, length(area)));
  MORVA_TRY(set_global(realm, name, std::move(object)));
  // `length` reads the native; a refused setItem throws the DOMException its text names.
  const std::string quoted_name = "'" + std::string(name) + "'";
  // The wrapper keeps the native in `set` before replacing it, and passes `arguments` on so that
  // the native still sees how many were given.
  const std::string script =
      "(function () { var s = globalThis[" + quoted_name + "]; var set = s.setItem;"
      " s.setItem = function setItem(k, v) { try { return set.apply(s, arguments); } catch (e) {"
      " var D = globalThis.__morva_dom; throw D && D.nativeError ? D.nativeError(e) : e; } };"
      " Object.defineProperty(s, 'length', { get: function () { return globalThis." +
      length_native + "(); }, enumerable: true, configurable: true }); })()";
  MORVA_TRY(eval_script(realm, script, "morva:storage-" + std::string(name)));
  return {};
}

}  // namespace morva::js
