#include <gtest/gtest.h>

#include "morva-inspector/devtools_host.h"

namespace morva::inspector {
namespace {

TEST(DevtoolsHostTest, FactoryBuildsAHostOverTheWholeWindowWithACopyOfTheLaunchFlags) {
  // Before any launch stored its flags, the host takes the ordinary ones.
  ASSERT_EQ(morva::js::stored_shell_launch_flags(), std::nullopt);
  auto early = devtools_host_factory().create_scene_handler(10, 10, true);
  EXPECT_EQ(dynamic_cast<DevtoolsHost&>(*early).launch_flags(), morva::js::kDefaultShellLaunchFlags);

  const morva::js::ShellLaunchFlags dev{.development_session = true};  // (1, 0, 0, 0, 1, 0, 1)
  morva::js::write_shell_launch_flags(dev);
  const morva::scene::SceneHandlerFactory& factory = devtools_host_factory();
  auto handler = factory.create_scene_handler(800, 600, false);
  auto* host = dynamic_cast<DevtoolsHost*>(handler.get());
  ASSERT_NE(host, nullptr);
  EXPECT_EQ(host->zone_layout().viewport, (morva::scene::Rect{0, 0, 800, 600}));
  EXPECT_FALSE(host->light());

  // The host keeps the flags it was built with.
  morva::js::write_shell_launch_flags(morva::js::kDefaultShellLaunchFlags);
  EXPECT_EQ(host->launch_flags(), dev);
}

}  // namespace
}  // namespace morva::inspector
