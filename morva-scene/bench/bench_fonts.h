// The test fonts and a text provider over them, made once for a benchmark process and kept until it ends.
#pragma once

#include <cstdlib>
#include <memory>

#include "zog-draw/text/system_text_provider.h"
#include "zog-text/testing/test_fonts.h"

namespace morva::scene::bench {

struct BenchFonts {
  zog::text::testing::TestFonts fonts;
  std::shared_ptr<zog::draw::SystemTextProvider> provider;
  BenchFonts() {
    auto created = zog::draw::SystemTextProvider::create(fonts.database());
    if (!created) std::abort();
    provider = *created;
  }
};

inline BenchFonts& bench_fonts() {
  static BenchFonts* fonts = new BenchFonts();
  return *fonts;
}

}  // namespace morva::scene::bench
