// Helpers for natives made straight as V8 function callbacks (the page's hottest calls), each standing beside the
// script function it replaced, which takes every call the native does not answer itself.
#pragma once

#include <span>

#include <v8.h>

namespace morva::js {

// The call handed whole, its receiver and its arguments, to the script function `to`: what `to` answers is the
// call's answer, and what it throws stays pending.
void forward_call(const v8::FunctionCallbackInfo<v8::Value>& info, v8::Local<v8::Function> to);

// Keeps each function of the array `list` in `out`, in order; false unless `list` is an array of exactly
// `out.size()` functions.
[[nodiscard]] bool keep_functions(v8::Local<v8::Context> context, v8::Local<v8::Value> list,
                                  std::span<v8::Global<v8::Function>> out);

}  // namespace morva::js
