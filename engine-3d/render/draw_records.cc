/*
 * Turns the scene's lights and draw list into the records the renderer uploads, using only its
 * arguments and no state kept between calls. Lights take one of two paths: pack_lights fills the
 * light array, while lighting_for reduces the same list to a single directional light and a scalar
 * ambient term. Draw items go through build_batches, which keys each visible item by mesh, kind
 * and material_hash and collects the instances that share a key.
 */
#include "engine-3d/render/draw_records.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>
#include <unordered_map>

#include "morva-base/overloaded.h"
#include "morva-base/siphash.h"

namespace engine3d {
namespace {

std::uint32_t pack_component(float c) {
  // Maps -1 to 0, 0 to 511.5 (stored as 511) and 1 to 1023. The clamp lets NaN through, so the
  // test below must come before the integer cast, which is undefined for NaN.
  const float mapped = (std::clamp(c, -1.0f, 1.0f) * 0.5f + 0.5f) * 1023.0f;
  // NaN and anything below zero give 0.
  if (!(mapped > 0.0f)) return 0;
  return static_cast<std::uint32_t>(mapped);
}

void append_bits(std::string& bytes, float value) {
  const auto bits = std::bit_cast<std::uint32_t>(value);
  // Shifting writes the low byte first on every host, so the hashed bytes do not depend on
  // endianness. Bit patterns are kept as they are: 0.0 and -0.0 give different bytes.
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<char>((bits >> shift) & 0xFF));
}

struct BatchKey {
  MeshKey mesh;
  MaterialKind kind;
  std::uint64_t hash;
  friend bool operator==(const BatchKey&, const BatchKey&) = default;
};

struct BatchKeyHash {
  std::size_t operator()(const BatchKey& key) const {
    return MeshKeyHash{}(key.mesh) ^ (static_cast<std::size_t>(key.hash) * 31) ^ static_cast<std::size_t>(key.kind);
  }
};

}  // namespace

std::uint32_t pack_direction(const Vec3& axis) {
  // x takes bits 0-9, y bits 10-19 and z bits 20-29. The top two bits stay 0, so the word
  // reinterpreted as a float is never NaN or infinity.
  return pack_component(axis[0]) | (pack_component(axis[1]) << 10) | (pack_component(axis[2]) << 20);
}

LightsUniform pack_lights(std::span<const SceneLight> lights) {
  LightsUniform out;
  // Claims the next free entry, or gives null once the array is full; later ambient lights are
  // still summed.
  const auto take_entry = [&]() -> LightEntry* { return out.count < kMaxLights ? &out.lights[out.count++] : nullptr; };
  for (const SceneLight& light : lights) {
    std::visit(morva::base::Overloaded{
                   [&](const SceneAmbientLight& l) {
                     out.ambient_color = out.ambient_color + l.color * l.intensity;
                     // Each light's intensity is already multiplied into the sum, so the shared
                     // factor is 1; it stays 0 without ambient lights.
                     out.ambient_intensity = 1.0f;
                   },
                   [&](const SceneDirectionalLight& l) {
                     if (LightEntry* e = take_entry()) *e = {l.direction, 0.0f, l.color, l.intensity, {0, 0, 0, 0}};
                   },
                   [&](const ScenePointLight& l) {
                     if (LightEntry* e = take_entry())
                       *e = {l.position, 1.0f, l.color, l.intensity, {l.range, 0, 0, 0}};
                   },
                   [&](const SceneSpotLight& l) {
                     if (LightEntry* e = take_entry()) {
                       *e = {l.position,
                             2.0f,
                             l.color,
                             l.intensity,
                             {std::cos(l.inner_angle * kPi / 180.0f), std::cos(l.outer_angle * kPi / 180.0f), l.range,
                              std::bit_cast<float>(pack_direction(l.direction))}};
                     }
                   },
               },
               light);
  }
  return out;
}

Lighting3d lighting_for(std::span<const SceneLight> lights) {
  Lighting3d out;
  bool directional_seen = false;
  Vec3 ambient{0, 0, 0};
  for (const SceneLight& light : lights) {
    // A second directional light fails this test and the ambient one below, so it is ignored.
    if (const auto* d = std::get_if<SceneDirectionalLight>(&light); d != nullptr && !directional_seen) {
      directional_seen = true;
      out.direction = d->direction;
      out.color = d->color * d->intensity;
    } else if (const auto* a = std::get_if<SceneAmbientLight>(&light)) {
      ambient = ambient + a->color * a->intensity;
    }
  }
  const float mean = (ambient[0] + ambient[1] + ambient[2]) / 3.0f;
  // Ambient (0.2, 0.4, 0.6) at intensity 0.5 gives 0.2; a mean of 0, below 0 or NaN keeps the
  // default.
  if (mean > 0) out.ambient = mean;
  return out;
}

SceneSpotLight spot_light(const Vec3& position, const Vec3& direction, const Vec3& color, float intensity, float angle,
                          float range) {
  return SceneSpotLight{position, direction, color, intensity, 0.9f * angle, angle, range};
}

std::uint64_t material_hash(const DrawMaterial& material) {
  // Flat and Phong hash this one byte alone, so their other factors never split a batch.
  std::string bytes(1, static_cast<char>(material.kind));
  if (material.kind == MaterialKind::Pbr) {
    for (const float v : material.base_color) append_bits(bytes, v);
    append_bits(bytes, material.metallic);
    append_bits(bytes, material.roughness);
    for (const float v : material.emissive) append_bits(bytes, v);
  }
  return morva::base::siphash13(bytes);
}

MaterialUniform material_uniform(const DrawMaterial& material) {
  MaterialUniform out;
  out.base_color = material.base_color;
  out.metallic = material.metallic;
  out.roughness = material.roughness;
  out.emissive = material.emissive;
  return out;
}

std::vector<MeshBatch> build_batches(std::span<const DrawItem> items) {
  std::vector<MeshBatch> batches;
  // Holds positions in batches, not pointers, because push_back may move the elements.
  std::unordered_map<BatchKey, std::size_t, BatchKeyHash> index;
  // Items in a row mostly share their material: its hash is taken once for the run.
  const DrawMaterial* last_material = nullptr;
  std::uint64_t last_hash = 0;
  for (const DrawItem& item : items) {
    if (!item.visible) continue;
    // Compares with the last visible item's material; a mismatch only costs a new hash, and equal
    // hashes still meet in one batch.
    if (last_material == nullptr || std::memcmp(last_material, &item.material, sizeof(DrawMaterial)) != 0) {
      last_material = &item.material;
      last_hash = material_hash(item.material);
    }
    const BatchKey key{item.mesh, item.material.kind, last_hash};
    // For one mesh with Pbr materials A, B, A, the third item finds position 0 again, giving two
    // batches.
    auto [found, inserted] = index.try_emplace(key, batches.size());
    if (inserted) batches.push_back(MeshBatch{item.mesh, item.material.kind, key.hash, item.material, {}});
    batches[found->second].instances.push_back(InstanceData{item.model, item.color});
  }
  return batches;
}

}  // namespace engine3d
