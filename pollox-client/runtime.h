// An asynchronous runtime: one io_context driven by one named thread, on which tasks are spawned. Everything the
// push client does runs on such a runtime; its primitives (async.h) count on the single thread.
#pragma once

#include <memory>
#include <string>
#include <thread>
#include <utility>

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "morva-base/error.h"
#include "pollox-client/async.h"

namespace pollox {

class Runtime {
 public:
  // Starts the thread; the operating system sees at most the first 15 bytes of the name. Stops the program when
  // no thread can be had (tests); `start` reports that instead.
  explicit Runtime(std::string thread_name);
  // A runtime, or the system's reason why its thread could not start.
  [[nodiscard]] static morva::base::Result<std::unique_ptr<Runtime>> start(std::string thread_name);
  // Stops the loop (tasks still waiting are destroyed with it) and joins the thread.
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  [[nodiscard]] Executor executor() { return io_.get_executor(); }

  // Stops the loop and joins the thread, leaving the tasks still waiting as they are: for the end of the process,
  // where destroying them could reach state already gone. Nothing runs on the runtime afterwards.
  void halt();

  // Starts `task` on the runtime; nobody waits for it.
  void spawn(Task<void> task) { asio::co_spawn(io_, std::move(task), asio::detached); }

 private:
  struct Started {};
  Runtime(std::string thread_name, Started);
  void start_thread(std::string thread_name);

  asio::io_context io_;
  asio::executor_work_guard<asio::io_context::executor_type> work_;
  std::thread thread_;
};

}  // namespace pollox
