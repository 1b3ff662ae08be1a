/*
 * Puts the WebGPU API into a page engine in a fixed sequence. It checks which host the engine is
 * bound to, publishes and freezes the flag constants, registers the natives and finally runs a
 * small script that leaves the full shim to be loaded on demand. Later steps rely on the globals
 * that earlier ones set.
 */
#include "morva-js/webgpu/install.h"

#include <array>
#include <cmath>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morva-js/engine/v8/native.h"
#include "morva-js/webgpu/bindings.h"
#include "morva-js/webgpu/webgpu_scripts.h"

namespace morva::js {

namespace {

struct ConstantMember {
  std::string_view name;
  double value;
};
struct ConstantObject {
  std::string_view global;
  std::vector<ConstantMember> members;
};

// Built on first use and then shared by all realms. The flags are single bits that pages combine
// with OR; ALL is the sum of the four colours, 1 + 2 + 4 + 8 = 15.
const std::array<ConstantObject, 5>& constant_objects() {
  static const std::array<ConstantObject, 5> objects = {{
      {"GPUBufferUsage",
       {{"MAP_READ", 1}, {"MAP_WRITE", 2}, {"COPY_SRC", 4}, {"COPY_DST", 8}, {"INDEX", 16}, {"VERTEX", 32},
        {"UNIFORM", 64}, {"STORAGE", 128}, {"INDIRECT", 256}, {"QUERY_RESOLVE", 512}}},
      {"GPUTextureUsage",
       {{"COPY_SRC", 1}, {"COPY_DST", 2}, {"TEXTURE_BINDING", 4}, {"STORAGE_BINDING", 8}, {"RENDER_ATTACHMENT", 16}}},
      {"GPUShaderStage", {{"VERTEX", 1}, {"FRAGMENT", 2}, {"COMPUTE", 4}}},
      {"GPUMapMode", {{"READ", 1}, {"WRITE", 2}}},
      {"GPUColorWrite", {{"RED", 1}, {"GREEN", 2}, {"BLUE", 4}, {"ALPHA", 8}, {"ALL", 15}}},
  }};
  return objects;
}

std::uint64_t saturate_to_u64(double value) {
  // Written as a negation so that NaN, for which every comparison is false, also gives 0.
  if (!(value > 0)) return 0;
  // The bound is 2^64. Converting a double that large to a 64-bit integer is undefined behaviour,
  // so it is caught before the cast.
  if (value >= 18446744073709551616.0) return ~std::uint64_t{0};
  return static_cast<std::uint64_t>(value);
}

}  // namespace

base::Result<void> install_webgpu(EngineRealm& realm, const base::SharedCell<WebGpuHost>& host) {
  // The `||0` turns an unset global into 0, which below means that no host is bound; a host's own
  // id must therefore not be 0.
  MORVA_TRY_ASSIGN(ScriptValue bound, eval_builtin_script(realm, "morva:webgpu-bound", "globalThis.__morva_wgpu_hostId||0"));
  MORVA_TRY_ASSIGN(const double bound_number, value_to_f64(realm, bound));
  const std::uint64_t bound_id = saturate_to_u64(bound_number);
  const std::uint64_t host_id = host.borrow()->host_id;
  if (bound_id == host_id) return {};
  if (bound_id != 0) return base::fail("a different WebGPU realm is already bound to this engine");

  std::string freeze;
  for (const ConstantObject& object : constant_objects()) {
    std::vector<std::pair<std::string, ScriptValue>> members;
    for (const ConstantMember& member : object.members) {
      members.emplace_back(std::string(member.name), ScriptValue::number(member.value));
    }
    MORVA_TRY_ASSIGN(ScriptValue built, build_object(realm, std::move(members)));
    MORVA_TRY(set_global(realm, object.global, std::move(built)));
    // Adds one statement per object, such as `Object.freeze(globalThis.GPUMapMode);`, and the
    // whole text runs once after the loop, when all five globals exist.
    freeze += "Object.freeze(globalThis." + std::string(object.global) + ");";
  }
  // Both texts are the same in every realm: the code cache serves them.
  MORVA_TRY(eval_builtin_script(realm, "morva:webgpu-freeze", freeze));
  MORVA_TRY(register_webgpu_natives(realm, host));

  // The shim itself runs when the page first touches what it defines; the realm outlives its natives.
  MORVA_TRY(register_global_fn(realm, "__morva_wgpu_loadShim", [&realm](const NativeArgs&) -> base::Result<ScriptValue> {
    MORVA_TRY(eval_builtin_script(realm, "morva:webgpu", kWebgpuShimScript));
    return ScriptValue::undefined();
  }));
  // Set before the on-demand script is evaluated, so the id is in place from that script's first
  // statement.
  MORVA_TRY(set_global(realm, "__morva_wgpu_installingHostId", ScriptValue::number(static_cast<double>(host_id))));
  MORVA_TRY(eval_builtin_script(realm, "morva:webgpu-on-demand", kWebgpuOnDemandScript));
  return {};
}

}  // namespace morva::js
