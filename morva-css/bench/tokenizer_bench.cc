// Tokenizer throughput over a generated style sheet of about 1 MB: rules with selectors, lengths,
// percentages, colours, calc(), strings, url()s, comments and the odd escape, as real sheets mix them.
// Reported as bytes per second; also the component-value stream passing over every block.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdio>
#include <string>

#include "morva-css/syntax/token_stream.h"
#include "morva-css/syntax/tokenizer.h"

namespace morva::css {
namespace {

std::string generated_sheet(std::size_t target_bytes) {
  static constexpr const char* kRules[] = {
      ".card-%d > .title:hover, #main-%d a[href^=\"https:\"] {\n"
      "  color: #1a2b3c; background: url(images/bg-%d.png) no-repeat 50%% 0;\n"
      "  margin: 0 auto 1.5rem; padding: calc(100%% - 2 * 12px) 4px;\n}\n",
      "/* layout for block %d */\n@media (min-width: 640px) {\n"
      "  .grid-%d { display: grid; grid-template-columns: repeat(3, minmax(0, 1fr)); gap: 1em 2%%; }\n}\n",
      "body.theme-%d { font: italic 600 14px/1.4 \"Helvetica Neue\", Arial, sans-serif;\n"
      "  transition: opacity .25s ease-in-out, transform 300ms cubic-bezier(.2, .8, .2, 1);\n"
      "  --accent-%d: rgb(12 34 56 / 80%%); content: \"\\201C\"; }\n",
      "ul li:nth-child(2n+1)::before { box-shadow: 0 1px 2px rgba(0,0,0,.2), inset 0 0 0 1px hsl(210 40%% 96%%);"
      " width: clamp(1rem, 2.5vw, 2rem); z-index: %d; }\n",
  };
  std::string sheet;
  sheet.reserve(target_bytes + 512);
  char buffer[512];
  for (int i = 0; sheet.size() < target_bytes; ++i) {
    const int n = std::snprintf(buffer, sizeof buffer, kRules[i % 4], i, i, i);
    sheet.append(buffer, static_cast<std::size_t>(n));
  }
  return sheet;
}

void BM_TokenizeSheet(benchmark::State& state) {
  const std::string sheet = generated_sheet(1 << 20);
  std::size_t tokens = 0;
  for (auto _ : state) {
    Tokenizer tokenizer(sheet);
    tokens = 0;
    // A reader looks at each token's kind and text; forcing the whole token to memory would measure
    // that copy instead.
    std::size_t text_bytes = 0;
    for (Token t = tokenizer.next(); t.kind != TokenKind::EndOfInput; t = tokenizer.next()) {
      text_bytes += t.value.size();
      ++tokens;
    }
    benchmark::DoNotOptimize(text_bytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sheet.size()));
  state.counters["tokens"] = static_cast<double>(tokens);
}
BENCHMARK(BM_TokenizeSheet)->Unit(benchmark::kMillisecond);

void BM_ComponentValuesOfSheet(benchmark::State& state) {
  const std::string sheet = generated_sheet(1 << 20);
  for (auto _ : state) {
    TokenStream stream(sheet);
    std::size_t text_bytes = 0;
    for (Token t = stream.next(); t.kind != TokenKind::EndOfInput; t = stream.next()) text_bytes += t.value.size();
    benchmark::DoNotOptimize(text_bytes);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * sheet.size()));
}
BENCHMARK(BM_ComponentValuesOfSheet)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace morva::css
