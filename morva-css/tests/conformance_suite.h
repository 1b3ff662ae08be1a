// Test support: running one file of the css-parsing-tests suite (data/README.rst), a JSON array of inputs
// each followed by its expected result. Used by the CSS syntax and colour conformance tests.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <utility>

#include "morva-base/text.h"

namespace morva::css::testing {

// The folder of the suite's files in the source tree.
inline std::string conformance_data_dir() { return std::string(MORVA_SOURCE_DIR) + "/morva-css/tests/data"; }

// Cases expected to fail, from lines "<file> <case index> <reason>" ("#" starts a comment), keyed by file
// and index (input/expectation pairs counted from 0).
inline std::map<std::pair<std::string, std::size_t>, std::string> read_known_failures(const std::string& path) {
  std::map<std::pair<std::string, std::size_t>, std::string> out;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line.starts_with('#')) continue;
    std::istringstream fields(line);
    std::string file;
    std::size_t index = 0;
    fields >> file >> index;
    std::getline(fields, out[{file, index}]);
  }
  return out;
}

// Whether our reading of an input matches the expectation; writes our reading, for failure messages.
using ConformanceCheck = std::function<bool(const std::string& input, const nlohmann::json& expected, std::string& ours)>;

// Runs every case of `file` (in conformance_data_dir()). A missing or malformed file fails. A case listed in
// `known_failures_path` must fail (a listed case that passes fails the test, so the list stays true); any
// other case must pass. Prints the counts.
inline void run_conformance_suite(const std::string& file, const std::string& known_failures_path,
                                  const ConformanceCheck& check) {
  const std::string path = conformance_data_dir() + "/" + file;
  const auto bytes = base::read_file_bytes(path);
  ASSERT_TRUE(bytes.has_value()) << "missing conformance data " << path;
  const nlohmann::json cases = nlohmann::json::parse(*bytes, nullptr, false);
  ASSERT_TRUE(cases.is_array() && !cases.empty() && cases.size() % 2 == 0) << "malformed conformance data " << path;
  const auto known = read_known_failures(known_failures_path);
  std::size_t passed = 0;
  std::size_t failed_as_known = 0;
  for (std::size_t i = 0; i < cases.size(); i += 2) {
    const std::size_t index = i / 2;
    const std::string input = cases[i].get<std::string>();
    std::string ours;
    const bool ok = check(input, cases[i + 1], ours);
    if (known.contains({file, index})) {
      EXPECT_FALSE(ok) << file << " case " << index << " passes now; remove it from " << known_failures_path;
      failed_as_known += ok ? 0 : 1;
    } else if (ok) {
      ++passed;
    } else {
      ADD_FAILURE() << file << " case " << index << " input " << nlohmann::json(input).dump() << "\n ours:     "
                    << ours << "\n expected: " << cases[i + 1].dump();
    }
  }
  std::cout << "[conformance] " << file << ": " << passed << " passed, " << failed_as_known
            << " known failures, of " << cases.size() / 2 << " cases\n";
}

}  // namespace morva::css::testing
