// The 3D scene protocol's messages as a scene server sends them. Input: one message text. What must hold: reading
// never crashes; a message that reads is written, and what is written reads back to the same message.
#include <cstdint>
#include <string>

#include "engine-3d/protocol/scene_protocol.h"
#include "morva-base/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto message = engine3d::decode_scene_message(morva::fuzz::as_text(data, size));
  if (!message) {
    (void)message.error().text();
    return 0;
  }
  const auto text = engine3d::encode_scene_message(*message);
  morva::fuzz::check(text.has_value(), "a read message can be written", text ? "" : text.error().text());
  const auto again = engine3d::decode_scene_message(*text);
  morva::fuzz::check(again.has_value(), "a written message reads", *text, again ? "" : again.error().text());
  morva::fuzz::check(*again == *message, "a written message reads back the same", *text);
  return 0;
}
