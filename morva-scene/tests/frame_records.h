// Test support: the "frame" records a window wrote to its frame timing log (MORVA_PERF_TRACE_OUT), in order.
#pragma once

#include <nlohmann/json.hpp>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "morva-scene/window/loop/frame_timing.h"

namespace morva::scene::testing {

// The log is flushed first, so that every frame drawn so far is read.
inline std::vector<nlohmann::json> frame_records(const std::string& path) {
  frame_timing_log()->flush();
  std::vector<nlohmann::json> frames;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    auto record = nlohmann::json::parse(line, nullptr, false);
    if (!record.is_discarded() && record.value("ev", "") == "frame") frames.push_back(std::move(record));
  }
  return frames;
}

}  // namespace morva::scene::testing
