#include "host-functions/blocking.h"

#include <boost/asio/io_context.hpp>
#include <boost/system/system_error.hpp>

#include <memory>

namespace morva::host {

base::Result<void> run_on_private_context(
    const std::function<void(boost::asio::io_context&, std::function<void()> finish)>& start) {
  std::unique_ptr<boost::asio::io_context> context;
  try {
    context = std::make_unique<boost::asio::io_context>(1);
  } catch (const boost::system::system_error& error) {
    return base::fail(error.what());
  }
  boost::asio::io_context& running = *context;
  start(running, [&running] { running.stop(); });
  running.run();
  // Destroying the context destroys the handlers still queued on it without running them.
  context.reset();
  return {};
}

}  // namespace morva::host
