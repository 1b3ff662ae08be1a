// Runs one asynchronous operation to completion on the calling thread, on a private single-threaded I/O context made
// for that call and destroyed after it: nothing (no connection, timer or pool) is shared between calls. Work the
// operation started and left behind is dropped with the context, unrun.
//
// Never call it from a thread that is itself running an I/O context.
#pragma once

#include <functional>
#include <optional>
#include <utility>

#include "morva-base/error.h"

namespace boost::asio {
class io_context;
}  // namespace boost::asio

namespace morva::host {

// Starts the operation with `start(context, finish)`; runs the context until `finish` is called or no work is left.
// Fails only when the context cannot be made, with that failure's text.
[[nodiscard]] base::Result<void> run_on_private_context(
    const std::function<void(boost::asio::io_context&, std::function<void()> finish)>& start);

// `start(context, done)` begins the operation; `done(output)` hands over what it produced. The result is that
// output, or the failure to make the context. An operation that leaves no work and never calls `done` is a broken
// invariant.
template <class T, class Start>
[[nodiscard]] base::Result<T> block_on(Start&& start) {
  std::optional<T> output;
  MORVA_TRY(run_on_private_context([&](boost::asio::io_context& context, std::function<void()> finish) {
    start(context, [&output, finish = std::move(finish)](T value) {
      output = std::move(value);
      finish();
    });
  }));
  if (!output) base::invariant_failed("block_on: the operation ended without its output");
  return std::move(*output);
}

}  // namespace morva::host
