// A SwiftShader renderer and the test fonts' text provider, made for each test of the offscreen pixel tests.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/webgpu/testing/dawn_test_support.h"
#include "zog-draw/gpu/render_offscreen.h"
#include "zog-draw/text/system_text_provider.h"
#include "zog-text/testing/test_fonts.h"

namespace morva::scene::testing {

class SwiftShaderTextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::webgpu::testing::use_swiftshader_unless_configured();
    auto renderer = zog::draw::HeadlessRenderer::create();
    ASSERT_TRUE(renderer) << "no SwiftShader device: " << renderer.error().message();
    renderer_ = std::move(*renderer);
    auto provider = zog::draw::SystemTextProvider::create(fonts_.database());
    ASSERT_TRUE(provider) << provider.error().message();
    provider_ = std::move(*provider);
  }

  const zog::text::testing::TestFonts fonts_;
  std::unique_ptr<zog::draw::HeadlessRenderer> renderer_;
  std::shared_ptr<zog::draw::SystemTextProvider> provider_;
};

}  // namespace morva::scene::testing
