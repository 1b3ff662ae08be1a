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
    // Checked before anything changes, so a refused write leaves the old text and the count alone:
    // writes counts successful writes, not attempts. Reading still works while this flag is set.
    if (fail_writes) return base::fail("the clipboard is unavailable");
    text = std::string(value);
    ++writes;
    return {};
  }
  std::string text;
  int writes = 0;
  bool fail_writes = false;
};

}  // namespace morva::scene::testing
