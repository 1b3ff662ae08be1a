/*
 * Measures text by character count alone and replays hand-built command lists through the real
 * replay.
 */
#include "morva-scene/tests/paint_commands_fixture.h"

#include "morva-base/utf8.h"

namespace morva::scene::testing {

float FixedTextProvider::measure_run(const zog::draw::TextRunRequest& request) const {
  std::size_t characters = 0;
  // Steps by whole UTF-8 sequences, so "aébc", five bytes, counts four characters: 40 px at
  // advance 10 and size 16.
  for (std::size_t i = 0; i < request.text.size(); i += base::decode_utf8_at(request.text, i).length) ++characters;
  return advance_ * static_cast<float>(characters) * request.size / 16.0f;
}

zog::draw::Vec2 replay(zog::draw::Painter& painter, std::vector<web::WebPaintCommand> commands,
                       const ReplayInputs& inputs, std::vector<ScrollContainerRecord>* records) {
  // Receives the records when the caller passes null.
  std::vector<ScrollContainerRecord> scratch;
  return replay_web_paint_commands(painter, stream_of(std::move(commands)), inputs,
                                   records != nullptr ? *records : scratch);
}

}  // namespace morva::scene::testing
