/*
 * Turns a JSON sampler descriptor into a registered sampler record and a JSON answer. The device
 * is checked first, then the address modes, filters and comparison, then the numbers, and each
 * exit after the CreationScope opens goes through its finish. A native sampler is attempted only
 * once the budget has granted an object charge. The record is registered whether or not it gained
 * a native handle, so a token can stand for a sampler with nothing native behind it.
 */
#include "morva-js/webgpu/state/samplers.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include <nlohmann/json.hpp>

namespace morva::js {

using base::json::Json;

namespace {

double number_member(const Json& descriptor, const char* key, double fallback) {
  const auto found = descriptor.find(key);
  // A member that is present but not a number, such as the text "4", counts as absent and gives
  // the fallback.
  return found != descriptor.end() && found->is_number() ? found->get<double>() : fallback;
}

// Clamped to [0, 65535], rounded to the nearest with ties to even.
std::uint32_t rounded_anisotropy(double value) {
  // NaN is replaced first because std::clamp would hand it through, and casting NaN to an integer
  // is undefined. With the default rounding mode 2.5 gives 2, 3.5 gives 4, -3 gives 0 and 70000
  // gives 65535.
  const double clamped = std::clamp(std::isnan(value) ? 0.0 : value, 0.0, 65535.0);
  return static_cast<std::uint32_t>(std::clamp(std::nearbyint(clamped), 0.0, 65535.0));
}

}  // namespace

Json create_sampler(WebGpuHost& host, GpuToken device_token, std::string_view descriptor_json) {
  const Json descriptor = descriptor_object(descriptor_json);
  CreationScope scope(host, device_token, ScopeForm::Creating);
  if (resolve_record<DeviceRecord>(host, scope.device()) == nullptr) {
    return scope.finish(Json{{"result", "invalid-device"}});
  }

  std::array<WGPUAddressMode, 3> address{};
  const std::array<const char*, 3> address_keys = {"addressModeU", "addressModeV", "addressModeW"};
  for (std::size_t i = 0; i < address.size(); ++i) {
    const std::optional<std::string> text = given_text(descriptor, address_keys[i]);
    if (!text || *text == "clamp-to-edge") {
      address[i] = WGPUAddressMode_ClampToEdge;
    } else if (*text == "repeat") {
      address[i] = WGPUAddressMode_Repeat;
    } else if (*text == "mirror-repeat") {
      address[i] = WGPUAddressMode_MirrorRepeat;
    } else {
      return scope.finish(type_error_answer(webgpu::EnumParseError{"GPUAddressMode", *text}.message()));
    }
  }
  std::array<bool, 3> linear{};
  const std::array<const char*, 3> filter_keys = {"magFilter", "minFilter", "mipmapFilter"};
  for (std::size_t i = 0; i < linear.size(); ++i) {
    const std::optional<std::string> text = given_text(descriptor, filter_keys[i]);
    if (text && *text != "nearest" && *text != "linear") {
      return scope.finish(type_error_answer(webgpu::EnumParseError{"GPUFilterMode", *text}.message()));
    }
    // An empty optional never equals a text, so an absent filter means nearest.
    linear[i] = text == "linear";
  }
  WGPUCompareFunction compare = WGPUCompareFunction_Undefined;
  if (const std::optional<std::string> text = given_text(descriptor, "compare")) {
    const auto parsed_compare = webgpu::parse_compare_function(*text);
    if (!parsed_compare) return scope.finish(type_error_answer("invalid GPUCompareFunction \"" + *text + "\""));
    compare = *parsed_compare;
  }
  // An absent value is 1, but 0.5 rounds to the even 0 and then takes the path without a native
  // sampler.
  const std::uint32_t anisotropy = rounded_anisotropy(number_member(descriptor, "maxAnisotropy", 1));
  const float lod_min = static_cast<float>(number_member(descriptor, "lodMinClamp", 0));
  const float lod_max = static_cast<float>(number_member(descriptor, "lodMaxClamp", 32));
  std::string label = label_member(descriptor);

  SamplerRecord sampler;
  // An anisotropy of 0 is no sampler the device makes: the creation fails through the epilogue.
  if (anisotropy != 0 && host.logical_device) {
    gpu::LogicalDevice& logical = *host.logical_device;
    // A granted charge is followed by exactly one of insert or cancel_charge; a new exit in
    // between must keep that pairing.
    if (gpu::charge_object(logical, std::nullopt, 0)) {
      WGPUSamplerDescriptor native{};
      native.addressModeU = address[0];
      native.addressModeV = address[1];
      native.addressModeW = address[2];
      native.magFilter = linear[0] ? WGPUFilterMode_Linear : WGPUFilterMode_Nearest;
      native.minFilter = linear[1] ? WGPUFilterMode_Linear : WGPUFilterMode_Nearest;
      native.mipmapFilter = linear[2] ? WGPUMipmapFilterMode_Linear : WGPUMipmapFilterMode_Nearest;
      native.lodMinClamp = lod_min;
      native.lodMaxClamp = lod_max;
      native.compare = compare;
      native.maxAnisotropy = static_cast<std::uint16_t>(std::min<std::uint32_t>(anisotropy, 16));
      gpu::NativeSampler made =
          logical.device() ? gpu::adopt_native<gpu::NativeSampler>(wgpuDeviceCreateSampler(logical.device(), &native))
                           : nullptr;
      // With no native device an entry holding a null sampler is still inserted; with one, a null
      // result gives the charge back.
      if (made || !logical.device()) {
        sampler.native = logical.table().insert(gpu::Sampler{std::move(made)}, 0);
      } else {
        logical.table().cancel_charge(0);
      }
    }
  }
  // The label is registered before the next line moves it into the answer.
  const GpuToken token = register_object(host, label, std::move(sampler));
  return scope.finish(created_answer(token, std::move(label)));
}

}  // namespace morva::js
