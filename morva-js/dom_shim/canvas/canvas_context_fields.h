// The numbers a canvas context's script keeps in its fields array (canvas_context.js, `newPath` and `mirrored`;
// canvas_text_images.js, `mirrorText`), which the raw natives read and write in place. One layout for every native,
// so that a field's place is written once on this side.
#pragma once

#include <cstddef>

namespace morva::js::canvas_fields {

enum Field : std::size_t {
  // The current path: where its run ends, its last command, its size, whether it was drawn, the current point and
  // the subpath's start.
  kEnd = 0,
  kLast = 1,
  kSize = 2,
  kDrawn = 3,
  kCurrent = 4,
  kCx = 5,
  kCy = 6,
  kStart = 7,
  kSx = 8,
  kSy = 9,
  // The transform's six numbers.
  kMatrix = 10,
  // The size write count the record last saw (two 32-bit words), and 1 when the record was then up to date.
  kSeenLow = 16,
  kSeenHigh = 17,
  kSeen = 18,
  // The run's length, written by the natives alone.
  kRunLength = 19,
  // The drawing state the rectangle natives read, as `mirrored` left it.
  kFill = 20,
  kStroke = 24,
  kAlpha = 28,
  kPlain = 29,
  kFillColour = 30,
  kStrokeColour = 31,
  kStrokePlain = 32,
  kLineWidth = 33,
  kKept = 34,
  kPending = 35,
  // The canvas's node id as a number, -1 when it is not one.
  kNode = 36,
  // 1 while the path's run starts with the head of a plain fill of the current path in the current state.
  kFillHead = 37,
  // The kept text settings index the state draws plain text by, or -1.
  kText = 38,
  // The language and computed-style counts (two 32-bit words each) an inherited language and direction were read
  // under, or -1 for a value the state sets itself.
  kLanguageLow = 39,
  kLanguageHigh = 40,
  kStyleLow = 41,
  kStyleHigh = 42,
};

}  // namespace morva::js::canvas_fields
