// Time to read and write the computed style as a JSON value: the default record (every field
// written, lists empty) and a record whose every list field holds four elements.
#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include "morva-css/computed_style_json.h"
#include "morva-css/tests/computed_style_samples.h"

namespace morva::css {
namespace {

ComputedStyle filled_lists() { return testing::StyleSampler(7).record_with_lists(4); }

void BM_WriteDefault(benchmark::State& state) {
  const ComputedStyle style = ComputedStyle::default_value();
  for (auto _ : state) benchmark::DoNotOptimize(serialize_computed_style(style));
}
BENCHMARK(BM_WriteDefault);

void BM_ReadDefault(benchmark::State& state) {
  const Json json = serialize_computed_style(ComputedStyle::default_value());
  for (auto _ : state) benchmark::DoNotOptimize(deserialize_computed_style(json));
}
BENCHMARK(BM_ReadDefault);

void BM_ReadEmptyObject(benchmark::State& state) {
  const Json json = Json::object();
  for (auto _ : state) benchmark::DoNotOptimize(deserialize_computed_style(json));
}
BENCHMARK(BM_ReadEmptyObject);

void BM_WriteFilledLists(benchmark::State& state) {
  const ComputedStyle style = filled_lists();
  for (auto _ : state) benchmark::DoNotOptimize(serialize_computed_style(style));
}
BENCHMARK(BM_WriteFilledLists);

void BM_ReadFilledLists(benchmark::State& state) {
  const Json json = serialize_computed_style(filled_lists());
  for (auto _ : state) benchmark::DoNotOptimize(deserialize_computed_style(json));
}
BENCHMARK(BM_ReadFilledLists);

void BM_IsDefault(benchmark::State& state) {
  const ComputedStyle style = ComputedStyle::default_value();
  for (auto _ : state) benchmark::DoNotOptimize(style.is_default());
}
BENCHMARK(BM_IsDefault);

}  // namespace
}  // namespace morva::css
