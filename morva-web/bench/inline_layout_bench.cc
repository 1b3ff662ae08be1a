// Inline layout of one long paragraph: 10,000 words with inline elements, inline-blocks, floats and Hebrew
// words among Latin ones, laid out by the whole size pass with the fixed-advance measurer.
#include <benchmark/benchmark.h>

#include <string>

#include "morva-web/layout/size_pass.h"
#include "morva-web/testing/fake_layout_host.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"

namespace morva::web {
namespace {

using css::LengthPercentageAuto;
using testing::block_style;
using testing::FakeLayoutHost;

constexpr int kWords = 10'000;

css::ComputedStyle floating(css::Float side, float width, float height) {
  css::ComputedStyle style = block_style();
  style.float_ = side;
  style.width = LengthPercentageAuto::px(width);
  style.height = LengthPercentageAuto::px(height);
  return style;
}

// body > p holding two floats, then text nodes of ten words each, every fourth inside a padded span (a few of
// them nested), an inline-block after every fiftieth word, and every seventh word Hebrew.
FakeLayoutHost long_paragraph() {
  FakeLayoutHost host;
  host.add(std::nullopt, block_style(), "body");
  const NodeId p = host.add(0, block_style(), "p");
  host.add(p, floating(css::Float::Left, 120.0f, 400.0f), "div");
  host.add(p, floating(css::Float::Right, 90.0f, 900.0f), "div");
  css::ComputedStyle span = block_style(css::Display::Inline);
  span.padding.left = css::LengthPercentage::px(3.0f);
  span.margin.right = LengthPercentageAuto::px(2.0f);
  css::ComputedStyle box = block_style(css::Display::InlineBlock);
  box.width = LengthPercentageAuto::px(20.0f);
  box.height = LengthPercentageAuto::px(20.0f);
  const char* latin[] = {"lorem", "ipsum", "dolor", "sit", "amet", "consectetur", "adipiscing", "elit"};
  const char* hebrew[] = {"שלום", "עולם", "ספר", "מילה"};
  std::string text;
  for (int word = 0; word < kWords; ++word) {
    text += word % 7 == 6 ? hebrew[word % 4] : latin[word % 8];
    text += ' ';
    if (word % 50 == 49) {
      host.add_text(p, std::move(text));
      text.clear();
      host.add(p, box, "span");
      continue;
    }
    if (word % 10 == 9) {
      const int group = word / 10;
      NodeId parent = p;
      if (group % 4 == 0) parent = host.add(p, span, "span");
      if (group % 16 == 0) parent = host.add(parent, span, "em");
      host.add_text(parent, std::move(text));
      text.clear();
    }
  }
  if (!text.empty()) host.add_text(p, std::move(text));
  return host;
}

void BM_LongParagraphSizePass(benchmark::State& state) {
  const FakeLayoutHost host = long_paragraph();
  const testing::FixedAdvanceTextMeasurer measurer;
  for (auto _ : state) {
    SizePassOutput out = compute_sizes(host, 800.0f, 600.0f, measurer);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(BM_LongParagraphSizePass)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morva::web
