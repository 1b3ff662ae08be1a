// The push wire format's reading of inbound message texts. Input: one message text. What must hold: whatever
// reads as a frame or an operation is written back to a text that reads as the same frame or operation.
#include <cstdint>
#include <variant>

#include "morva-base/fuzz/fuzz_support.h"
#include "pollox-client/wire.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto decoded = pollox::classify_inbound_text(morva::fuzz::as_text(data, size));
  if (!decoded) return 0;
  if (const auto* frame = std::get_if<pollox::Frame>(&*decoded)) {
    const auto text = pollox::encode_frame(*frame);
    morva::fuzz::check(text.has_value(), "a read frame can be written");
    const auto again = pollox::decode_frame_text(*text);
    morva::fuzz::check(again && *again == *frame, "a written frame reads back the same", *text);
  } else {
    const auto& op = std::get<pollox::SystemOp>(*decoded);
    const auto text = pollox::encode_system_op(op);
    morva::fuzz::check(text.has_value(), "a read operation can be written");
    const auto again = pollox::decode_system_op_text(*text);
    morva::fuzz::check(again && *again == op, "a written operation reads back the same", *text);
    (void)pollox::debug_text(op);
  }
  return 0;
}
