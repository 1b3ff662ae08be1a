// A clipboard in memory that counts its writes.
#pragma once

#include <string>
#include <string_view>

#include "zog-text/layout/text_layout.h"

namespace morva::scene::testing {

class FakeClipboard final : public zog::text::Clipboard {
 public:
  base::Result<std::string> read_text() override { return text; }
  base::Result<void> write_text(std::string_view value) override {
    text = std::string(value);
    ++writes;
    return {};
  }
  std::string text;
  int writes = 0;
};

}  // namespace morva::scene::testing
