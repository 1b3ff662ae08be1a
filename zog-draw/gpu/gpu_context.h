// The WebGPU objects a renderer draws with: instance, adapter, device and queue, obtained synchronously. The
// window runner builds them for its surface; tests, snapshots and the headless render tool build them without one.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "morva-base/error.h"
#include "zog-draw/gpu/gpu_object.h"

namespace zog::draw {

// What a caller asks of the device beyond the defaults: features and limits chosen from the adapter, and a
// device-lost callback. The render tool's device is the one its pages' WebGPU draws on.
struct DeviceChoice {
  std::function<std::vector<WGPUFeatureName>(WGPUAdapter)> features;
  std::function<std::optional<WGPULimits>(WGPUAdapter)> limits;
  WGPUDeviceLostCallbackInfo lost{};
};

class GpuContext {
 public:
  // Instance, a high-performance adapter able to present to `compatible_surface` (none for headless use), and a
  // device with the default limits unless `choice` asks for more. Fails with "No suitable GPU adapters found" or
  // the device request's message.
  [[nodiscard]] static morva::base::Result<GpuContext> create(WGPUSurface compatible_surface = nullptr,
                                                              const DeviceChoice& choice = {});

  [[nodiscard]] WGPUInstance instance() const { return instance_.get(); }
  [[nodiscard]] WGPUAdapter adapter() const { return adapter_.get(); }
  [[nodiscard]] WGPUDevice device() const { return device_.get(); }
  [[nodiscard]] WGPUQueue queue() const { return queue_.get(); }

  // Blocks until the future completes; false when it did not.
  [[nodiscard]] bool wait(WGPUFuture future) const;
  // Blocks until the work submitted to the queue so far has finished.
  void wait_for_queue() const;

  // Validation and other errors the device raised outside any error scope, oldest first.
  [[nodiscard]] const std::vector<std::string>& uncaptured_errors() const { return *uncaptured_errors_; }
  void clear_uncaptured_errors() const { uncaptured_errors_->clear(); }

 private:
  GpuInstance instance_;
  GpuAdapter adapter_;
  GpuDevice device_;
  GpuQueue queue_;
  std::unique_ptr<std::vector<std::string>> uncaptured_errors_ = std::make_unique<std::vector<std::string>>();
};

// The text of a string view the implementation handed out.
[[nodiscard]] std::string to_std_string(WGPUStringView view);

}  // namespace zog::draw
