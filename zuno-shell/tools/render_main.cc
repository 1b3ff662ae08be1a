// morva-render: the scene's render tool (morva-scene/tools/render_tool.h) with the 3D engine installed, so that a
// view's 3D canvases are drawn as the shell draws them.
#include <functional>
#include <memory>

#include "engine-3d/service/canvas3d_engine.h"
#include "morva-scene/tools/render_tool.h"

int main(int argc, char** argv) {
  return morva::scene::run_render_tool(argc, argv, [](std::function<void()> wake) {
    return std::make_unique<engine3d::Canvas3dEngine>(std::move(wake));
  });
}
