// A page's WebGPU host on the shared native device with one adapter's device open: where GPU tests and
// benchmarks of the page natives start.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <thread>

#include <nlohmann/json.hpp>

#include "morva-js/webgpu/state/asynchronous.h"
#include "morva-js/webgpu/state/custody.h"
#include "morva-js/webgpu/state/devices.h"

namespace morva::js {

struct PageDevice {
  GpuToken device = kInvalidGpuToken;
  GpuToken queue = kInvalidGpuToken;
};

// Gives the host its share of the service and opens a device; none when the service admits no more pages.
inline std::optional<PageDevice> open_page_device(WebGpuHost& host,
                                                  const std::shared_ptr<gpu::GpuDeviceService>& service) {
  host.logical_device = gpu::LogicalDevice::create(service);
  if (!host.logical_device) return std::nullopt;
  host.adapter = service->description();
  const base::Result<double> adapter = request_adapter(host, "{}");
  if (!adapter || *adapter < 0) return std::nullopt;
  const base::json::Json made = request_device(host, static_cast<GpuToken>(*adapter), "{}");
  return PageDevice{made.at("device").get<GpuToken>(), made.at("queue").get<GpuToken>()};
}

// A page host with its device open (none when the service admits no more pages), torn down with it.
struct OpenPage {
  WebGpuHost host;
  GpuToken device = kInvalidGpuToken;
  GpuToken queue = kInvalidGpuToken;

  explicit OpenPage(const std::shared_ptr<gpu::GpuDeviceService>& service) {
    if (const std::optional<PageDevice> opened = open_page_device(host, service)) {
      device = opened->device;
      queue = opened->queue;
    }
  }
  OpenPage(const OpenPage&) = delete;
  OpenPage& operator=(const OpenPage&) = delete;
  ~OpenPage() { teardown_webgpu(host); }
};

// The poll's record of a request once it is delivered (the device runs it on its own schedule); null when it never
// is within about ten seconds.
inline base::json::Json wait_for_completion(WebGpuHost& host, std::uint64_t request) {
  for (int attempt = 0; attempt < 100000; ++attempt) {
    for (const base::json::Json& record : poll_completions(host)) {
      if (record.contains("request") && record.at("request") == request) return record;
    }
    std::this_thread::sleep_for(std::chrono::microseconds(100));
  }
  return base::json::Json();
}

}  // namespace morva::js
