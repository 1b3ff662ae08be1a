#include "pollox-client/runtime.h"

#include <pthread.h>

#include <system_error>

namespace pollox {

Runtime::Runtime(std::string thread_name) : work_(asio::make_work_guard(io_)) {
  try {
    start_thread(std::move(thread_name));
  } catch (const std::system_error& e) {
    morva::base::invariant_failed(std::string("could not start a runtime thread: ") + e.what());
  }
}

Runtime::Runtime(std::string thread_name, Started) : work_(asio::make_work_guard(io_)) {
  start_thread(std::move(thread_name));
}

morva::base::Result<std::unique_ptr<Runtime>> Runtime::start(std::string thread_name) {
  try {
    return std::unique_ptr<Runtime>(new Runtime(std::move(thread_name), Started{}));
  } catch (const std::system_error& e) {
    return morva::base::fail(e.what());
  }
}

void Runtime::start_thread(std::string thread_name) {
  thread_ = std::thread([this, name = std::move(thread_name)] {
    // Linux keeps 15 bytes of a thread's name and refuses longer ones.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    io_.run();
  });
}

void Runtime::halt() {
  io_.stop();
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

Runtime::~Runtime() {
  work_.reset();
  io_.stop();
  if (thread_.joinable()) thread_.join();
}

}  // namespace pollox
