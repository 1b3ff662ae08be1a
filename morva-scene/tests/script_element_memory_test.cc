// What a page's script heap keeps for each element its script builds: the element objects and whatever the DOM
// shim keeps beside them, measured after a full collection. The bound is a little above today's figure, so that a
// new per-element object or cache shows here rather than as a page's memory growing.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <string>

#include "morva-js/engine/v8/realm.h"
#include "morva-scene/tests/page_runtime_fixture.h"

namespace morva::scene {
namespace {

using testing::LivePageRuntime;

// Rows as the speed pages build their elements: createElement, setAttribute, textContent and appendChild, with no
// element kept by the script afterwards. Each row is three elements.
std::string build_rows(int rows) {
  return "(() => { const host = document.getElementById('host'); for (let i = 0; i < " + std::to_string(rows) +
         "; i++) { const row = document.createElement('li'); row.setAttribute('class', 'row r' + (i % 7)); "
         "const label = document.createElement('span'); label.textContent = 'row ' + i; "
         "const mark = document.createElement('b'); mark.setAttribute('data-n', String(i)); "
         "row.appendChild(label); row.appendChild(mark); host.appendChild(row); } "
         "return host.querySelectorAll('*').length; })()";
}

std::size_t settled_heap(const LivePageRuntime& page) {
  js::collect_all_garbage(page.runtime->engine.realm());
  return js::used_heap_bytes(page.runtime->engine.realm());
}

TEST(ScriptElementMemoryTest, EachScriptBuiltElementKeepsUnder145BytesInTheScriptHeap) {
  LivePageRuntime page("<!doctype html><body><ul id=host></ul></body>");
  ASSERT_TRUE(page.runtime);
  // A first build compiles and optimises the script and the shim's paths, which the page pays once whatever its
  // size; the second build's growth is what each element costs.
  ASSERT_EQ(page.js(build_rows(300)), "900");
  const std::size_t before = settled_heap(page);
  constexpr int kRows = 1000;
  ASSERT_EQ(page.js(build_rows(kRows)), std::to_string(900 + 3 * kRows));
  const double per_element =
      (static_cast<double>(settled_heap(page)) - static_cast<double>(before)) / static_cast<double>(3 * kRows);
  std::printf("script heap kept per element: %.0f B\n", per_element);
  EXPECT_GT(per_element, 0.0);
  EXPECT_LT(per_element, 145.0);
}

}  // namespace
}  // namespace morva::scene
