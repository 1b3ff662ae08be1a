// The diagnostic text forms of the keyframe-animation records (see morva-base/debug_form.h for the rules).
#pragma once

#include "morva-base/debug_form.h"
#include "morva-ir/keyframes.h"

namespace morva::ir {

// A JSON value in the JSON library's own compact text.
void write_debug(base::DebugWriter& out, const JsonValue& value);
void write_debug(base::DebugWriter& out, const EasingSpec& value);
void write_debug(base::DebugWriter& out, const IterationCountSpec& value);
void write_debug(base::DebugWriter& out, const KeyframeSpec& value);
void write_debug(base::DebugWriter& out, const KeyframeAnimationSpec& value);

}  // namespace morva::ir
