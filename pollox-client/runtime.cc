#include "pollox-client/runtime.h"

#include <pthread.h>

namespace pollox {

Runtime::Runtime(std::string thread_name) : work_(asio::make_work_guard(io_)) {
  thread_ = std::thread([this, name = std::move(thread_name)] {
    // Linux keeps 15 bytes of a thread's name and refuses longer ones.
    pthread_setname_np(pthread_self(), name.substr(0, 15).c_str());
    io_.run();
  });
}

Runtime::~Runtime() {
  work_.reset();
  io_.stop();
  if (thread_.joinable()) thread_.join();
}

}  // namespace pollox
