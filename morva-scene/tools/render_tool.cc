#include "morva-scene/tools/render_tool.h"

#include <CLI/CLI.hpp>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "morva-base/log.h"
#include "morva-base/url.h"
#include "morva-gpu-service/device_service.h"
#include "morva-net/http_client.h"
#include "morva-scene/accessibility/accessibility_nodes.h"
#include "morva-scene/animation/page_sampling.h"
#include "morva-scene/paint/canvas3d_pass.h"
#include "morva-scene/paint/frame_encode.h"
#include "morva-scene/paint/glyph_runs.h"
#include "morva-scene/loader/iframe_loader.h"
#include "morva-scene/page/agent/headless_page.h"
#include "morva-scene/page/sources/iframe_sources.h"
#include "morva-scene/page/runtime/initial_scripts.h"
#include "morva-scene/paint/page_render.h"
#include "morva-scene/text/text_metrics.h"
#include "morva-scene/views/view_render.h"
#include "morva-scene/window/frames/canvas_executor.h"
#include "morva-scene/window/startup/app_loop_init.h"
#include "morva-scene/window/snapshots/snapshot.h"
#include "morva-web/runtime/commit/document_commit.h"
#include "morva-web/runtime/commit/document_pipeline.h"
#include "morva-webgpu/page_device.h"
#include "zog-draw/gpu/renderer.h"
#include "zog-draw/image/image_cache.h"
#include "zog-draw/text/system_text_provider.h"

namespace {

double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// The renderer's device is the one the page's WebGPU draws on: it gets the page device's features and limits, and
// the GPU device service is built over it.
morva::base::Result<std::unique_ptr<zog::draw::HeadlessRenderer>> create_page_renderer() {
  morva::gpu::DeviceLostState lost = morva::gpu::make_device_lost_state();
  auto completion = std::make_shared<morva::gpu::CompletionSignal>();
  const zog::draw::DeviceChoice choice{&morva::webgpu::page_device_features, &morva::webgpu::page_device_limits,
                                       morva::gpu::device_lost_callback_info(lost, completion)};
  auto renderer = zog::draw::HeadlessRenderer::create(zog::draw::RendererSettings::from_environment(), choice);
  if (!renderer) return renderer;
  const zog::draw::GpuContext& context = (*renderer)->context();
  wgpuInstanceAddRef(context.instance());
  wgpuDeviceAddRef(context.device());
  morva::gpu::install_gpu_device_service(morva::webgpu::make_page_gpu_service(
      morva::gpu::adopt_native<morva::gpu::NativeInstance>(context.instance()), context.adapter(),
      morva::gpu::adopt_native<morva::gpu::NativeDevice>(context.device()), std::move(lost), std::move(completion)));
  return renderer;
}

int failed(const std::string& line) {
  morva::base::write_stderr_line("morva-render: " + line);
  return 1;
}

// A target larger than the device allows fails deep in the GPU with a screenful of validation errors; the size is
// checked against the device's limit first so the refusal is one line.
std::optional<std::string> too_large_for_device(const zog::draw::HeadlessRenderer& renderer, float width, float height,
                                                float scale) {
  const std::uint32_t limit = zog::draw::device_max_texture_dimension(renderer.context().device());
  const double device_width = std::ceil(static_cast<double>(width) * scale);
  const double device_height = std::ceil(static_cast<double>(height) * scale);
  if (device_width <= limit && device_height <= limit) return std::nullopt;
  return "the frame of " + std::to_string(static_cast<long>(device_width)) + "x" +
         std::to_string(static_cast<long>(device_height)) + " device pixels is larger than this GPU's limit of " +
         std::to_string(limit) + " pixels on a side";
}

// A view of a view package: laid out and painted by the view walk, its 3D canvases drawn, then drawn like a page
// frame.
int render_view(const std::string& folder, const std::string& name, float width, float height, float scale,
                std::optional<float> at_ms, const std::string& out,
                const morva::scene::Canvas3dServiceFactory& make_canvas3d) {
  auto loaded = morva::scene::load_view_package(folder, name);
  if (!loaded) return failed("cannot read " + folder + ": " + loaded.error().one_line());
  auto provider = zog::draw::resolve_canvas_font_family();
  if (!provider) return failed("no usable font found: " + provider.error().one_line());
  morva::scene::use_software_vulkan_when_unset();
  auto renderer = create_page_renderer();
  if (!renderer) return failed("no GPU adapter found: " + renderer.error().one_line());
  if (const auto refused = too_large_for_device(**renderer, width, height, scale)) return failed(*refused);
  morva::scene::ViewSceneState scene;
  auto painter = morva::scene::record_view_frame(scene, *loaded, *provider, width, height, scale);
  if (painter && at_ms) {
    // The first frame started the view's animations; the frame `at_ms` later is the one drawn.
    scene.scene_engine.advance(*at_ms);
    painter = morva::scene::record_view_frame(scene, *loaded, *provider, width, height, scale);
  }
  if (!painter) return failed("cannot paint the view: " + painter.error().one_line());
  // No event loop waits here for the scene servers, so there is nothing to wake.
  const std::unique_ptr<morva::scene::Canvas3dService> canvas3d =
      make_canvas3d ? make_canvas3d([] {}) : nullptr;
  const zog::draw::GpuContext& gpu = (*renderer)->context();
  morva::scene::run_canvas3d_pass(canvas3d.get(),
                                  {gpu.device(), gpu.queue(), &(*renderer)->pass_manager(),
                                   zog::draw::HeadlessRenderer::kTargetFormat, scale},
                                  std::exchange(scene.canvas3d_requests, {}));
  const auto shaper = std::make_shared<morva::scene::GlyphRunShaper>();
  auto image = morva::scene::render_recorded_frame(**renderer, *painter, *shaper, **provider);
  if (!image) return failed("render failed: " + image.error().one_line());
  morva::scene::RgbaImage png{image->width, image->height, std::move(image->pixels)};
  if (auto wrote = morva::scene::write_image_file(out, png); !wrote) {
    return failed("cannot write " + out + ": " + wrote.error().one_line());
  }
  return 0;
}

// The turns of the page's event loop after its scripts, at most: what its scripts scheduled at once (staged
// scripts, posted messages, timers of no delay, fetches of the page's own files) has run by then.
constexpr int kScriptTurns = 20;

// How long a turn of the real-time loop waits when its tick found nothing to do.
constexpr std::chrono::milliseconds kIdleTurn{2};

// Each iframe of the page whose src names one of the page's own files shows that document, read as the window
// reads it: from the page's folder and never outside it. A src that is refused or cannot be read leaves its frame
// blank, with the window's line on standard error. True when a frame got a document (the page is then laid out
// again by the caller).
bool load_local_frames(morva::web::ViewDocument& document, const std::filesystem::path& page) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(page, error);
  if (error) return false;
  const auto page_url = morva::base::Url::from_file_path(absolute.lexically_normal().string());
  if (!page_url) return false;
  const std::string base = page_url->href();
  const std::shared_ptr<const morva::net::HttpClient> client = morva::net::page_loader_client();
  bool loaded_any = false;
  const std::vector<morva::web::NodeId> iframes(document.live_elements(morva::web::TagKind::Iframe).begin(),
                                                document.live_elements(morva::web::TagKind::Iframe).end());
  for (const morva::web::NodeId id : iframes) {
    const morva::web::ViewNode* node = document.node(id);
    if (node == nullptr || node->attributes.find("srcdoc") != nullptr) continue;
    const std::optional<std::string_view> src = morva::scene::nonblank_attribute(*node, "src");
    if (!src) continue;
    const morva::scene::IframeSrcResolution resolved = morva::scene::resolve_iframe_src(base, *src);
    if (const auto* refused = std::get_if<morva::scene::IframeSrcError>(&resolved)) {
      morva::base::write_stderr_line(morva::scene::iframe_refusal_line(*src, refused->reason));
      continue;
    }
    const auto* target = std::get_if<morva::scene::IframeSrcUrl>(&resolved);
    if (target == nullptr) continue;
    // Only the page's own files: the picture does not wait on the network.
    const auto url = morva::base::Url::parse(target->url);
    if (!url || url->scheme() != "file") continue;
    morva::scene::IframeLoadRequest request;
    request.frame_url = target->url;
    request.ancestor_urls = {base};
    request.client = client;
    const std::string written_src(*src);
    const morva::scene::IframeResult result{target->url, std::nullopt, {},
                                            morva::scene::fetch_iframe_document(*client, request)};
    if (const auto* failure = std::get_if<std::string>(&result.outcome)) {
      morva::base::write_stderr_line("[web-iframe] not rendering " + target->url + ": " + *failure);
      continue;
    }
    if (!morva::scene::apply_iframe_result(document, id, result)) continue;
    morva::web::ViewNode& frame = *document.node(id);
    if (frame.fetched_frame) frame.fetched_frame->fetched_for = written_src;
    loaded_any = true;
  }
  return loaded_any;
}

// The scripted page's event loop turned in real time until `at_ms` after its first frame (see run_page_scripts).
void run_page_until(morva::scene::HeadlessPage& page, morva::scene::DocumentReadiness& readiness, float at_ms,
                    morva::web::ViewportSize viewport, const morva::web::TextMeasurer& measurer,
                    morva::scene::PageAnimations& animations) {
  morva::scene::WebPageRuntime& runtime = *page.runtime;
  const morva::scene::SharedDocuments& documents = page.documents;
  const auto commit = [&] {
    const std::optional<morva::web::CommitOutcome> outcome =
        morva::web::document_commit(documents.document, documents.paint, documents.dirty, viewport, measurer);
    documents.dirty.borrow_mut()->clear();
    if (outcome) animations.start_transitions(*documents.document.borrow(), *outcome);
  };
  // The animated values are laid over the document with a dirty set of their own: the page's holds its scripts'
  // writes, which the turn's commit takes.
  morva::base::SharedCell<morva::web::DirtySet> animated(morva::web::DirtySet(documents.document.borrow()->nodes.size()));
  const auto show = [&](float dt_ms) {
    animations.advance(dt_ms, *documents.document.borrow());
    (void)animations.apply(documents.document, documents.paint, animated, viewport, measurer);
  };
  commit();
  show(0.0f);
  const auto first_frame = std::chrono::steady_clock::now();
  const auto elapsed_ms = [&first_frame] {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - first_frame).count();
  };
  double shown_ms = 0.0;
  while (elapsed_ms() < at_ms) {
    runtime.promote_deferred_tasks();
    morva::scene::advance_document_readiness(runtime, readiness);
    (void)runtime.tick();
    commit();
    const double now_ms = std::min<double>(elapsed_ms(), at_ms);
    show(static_cast<float>(now_ms - shown_ms));
    shown_ms = now_ms;
    if (!runtime.tick_has_work()) std::this_thread::sleep_for(kIdleTurn);
  }
  show(static_cast<float>(at_ms - shown_ms));
}

// The page as its scripts leave it: built as morva-runpage builds it, its scripts run and its event loop turned
// while it has work, then what they wrote since their last layout read committed, as the window's next frame
// commits it. The frame is drawn from this live document itself, so its canvases are the ones the scripts drew.
//
// With `at_ms` the event loop is turned in real time instead, from the first frame (the page as its blocking
// scripts leave it) to that instant: timers fire when they are due, and what each turn's commit changes in style
// starts transitions, as in a window; `animations` then holds the page's animated values at `at_ms`.
morva::base::Result<morva::scene::HeadlessPage> run_page_scripts(
    const std::filesystem::path& page, float width, float height,
    const std::shared_ptr<const morva::web::TextMeasurer>& measurer, std::optional<float> at_ms,
    morva::scene::PageAnimations& animations) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(page, error);
  if (error) return morva::base::fail(error.message());
  MORVA_TRY_ASSIGN(const morva::base::Url url,
                   morva::base::Url::from_file_path(absolute.lexically_normal().string()));
  MORVA_TRY_ASSIGN(morva::scene::HeadlessPage built,
                   morva::scene::build_headless_page(url.href(), {.viewport = {width, height}, .measurer = measurer}));
  morva::scene::WebPageRuntime& runtime = *built.runtime;
  runtime.script_report = morva::scene::stage_initial_scripts(runtime, built.scripts);
  morva::scene::DocumentReadiness readiness = morva::scene::DocumentReadiness::Loading;
  if (at_ms) {
    run_page_until(built, readiness, *at_ms, {width, height}, *measurer, animations);
    return built;
  }
  for (int turn = 0; turn < kScriptTurns; ++turn) {
    (void)runtime.wait_for_delayed_load(readiness, std::chrono::seconds(1));
    runtime.promote_deferred_tasks();
    morva::scene::advance_document_readiness(runtime, readiness);
    (void)runtime.tick();
    if (!runtime.tick_has_work() && readiness == morva::scene::DocumentReadiness::Complete) break;
  }
  const morva::scene::SharedDocuments& documents = built.documents;
  (void)morva::web::document_commit(documents.document, documents.paint, documents.dirty, {width, height}, *measurer);
  return built;
}

// The pictures of the scripted page's canvases that its paint output shows, registered with the offscreen
// renderer's passes.
morva::scene::CanvasImages scripted_canvas_images(morva::scene::HeadlessPage& scripted,
                                                  const morva::web::PaintOutput& paint,
                                                  zog::draw::HeadlessRenderer& renderer) {
  morva::scene::CanvasImages images;
  if (!paint.stream.commands) return images;
  std::vector<morva::web::WebPaintCommand> commands;
  for (const morva::web::WebPaintCommand& command : *paint.stream.commands) {
    if (morva::web::command_as<morva::web::paint_command::Canvas>(command) != nullptr) commands.push_back(command);
  }
  if (commands.empty()) return images;
  const zog::draw::GpuContext& context = renderer.context();
  zog::draw::Renderer canvases(context.device(), context.queue(), zog::draw::HeadlessRenderer::kTargetFormat);
  const morva::scene::PageCanvasImages shown =
      morva::scene::execute_canvas2d_streams(*scripted.runtime, commands, canvases);
  renderer.pass_manager().copy_external_textures_from(canvases.pass_manager());
  for (const auto& [node, key] : shown.canvases) images.canvases[{}][node] = key;
  return images;
}

}  // namespace

namespace morva::scene {

int run_render_tool(int argc, char** argv, const Canvas3dServiceFactory& make_canvas3d) {
  CLI::App app{"Renders an HTML page to a PNG through the engine and the GPU renderer, without a window."};
  std::string page;
  std::string out;
  float width = 800.0f;
  float height = 600.0f;
  float scale = 1.0f;
  app.add_option("PAGE", page, "the HTML file")->required();
  app.add_option("--width", width, "viewport width in CSS px")->check(CLI::Range(1.0f, 16384.0f));
  app.add_option("--height", height, "viewport height in CSS px")->check(CLI::Range(1.0f, 16384.0f));
  app.add_option("--scale", scale, "device pixels per CSS px")->check(CLI::Range(0.1f, 8.0f));
  std::string a11y;
  app.add_option("--out", out, "the PNG file to write");
  app.add_option("--a11y", a11y, "write the page's accessibility tree as JSON to this file");
  bool time = false;
  app.add_flag("--time", time, "print how long the pipeline, the replay and the render took");
  int repeat = 0;
  app.add_option("--repeat", repeat, "with --time, draw the frame this many more times and report their median")
      ->check(CLI::Range(0, 100));
  std::string view;
  app.add_option("--view", view, "render this view of the view package folder PAGE");
  std::optional<float> at_ms;
  app.add_option("--at", at_ms, "show the page this many milliseconds after its first frame, animations sampled")
      ->check(CLI::Range(0.0f, 86400000.0f));
  bool no_scripts = false;
  app.add_flag("--no-scripts", no_scripts, "draw the page as its markup stands, without running its scripts");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const int code = app.exit(e, std::cout, std::cerr);
    return code == 0 ? 0 : 2;
  }
  // Every comparison with NaN is false, so the range checks above let it through.
  if (!std::isfinite(width) || !std::isfinite(height) || !std::isfinite(scale) || (at_ms && !std::isfinite(*at_ms))) {
    morva::base::write_stderr_line("morva-render: --width, --height, --scale and --at take finite numbers");
    return 2;
  }
  if (out.empty() && a11y.empty()) {
    morva::base::write_stderr_line("morva-render: --out or --a11y is required");
    return 2;
  }
  if (width * scale > 16384.0f || height * scale > 16384.0f) {
    morva::base::write_stderr_line("morva-render: the frame is larger than 16384 device pixels on a side");
    return 2;
  }
  if (!view.empty()) {
    if (out.empty()) {
      morva::base::write_stderr_line("morva-render: --view needs --out");
      return 2;
    }
    return render_view(page, view, width, height, scale, at_ms, out, make_canvas3d);
  }

  auto files = morva::scene::read_page_files(page);
  if (!files) return failed("cannot read " + page + ": " + files.error().one_line());
  auto provider = zog::draw::resolve_canvas_font_family();
  if (!provider) return failed("no usable font found: " + provider.error().one_line());
  morva::scene::use_software_vulkan_when_unset();
  const auto setup_start = std::chrono::steady_clock::now();
  auto renderer = create_page_renderer();
  if (!renderer) return failed("no GPU adapter found: " + renderer.error().one_line());
  // Only a picture needs a target of the frame's size; the accessibility tree alone does not.
  if (const auto refused = out.empty() ? std::nullopt : too_large_for_device(**renderer, width, height, scale)) {
    return failed(*refused);
  }
  const double setup_ms = ms_since(setup_start);
  // A page with scripts is drawn as its scripts built it, as the window shows it once they ran; one without is
  // built from its markup.
  const auto measurer = std::make_shared<morva::scene::ProviderTextMeasurer>(**provider, scale);
  const morva::web::ViewportSize viewport{width, height};
  std::optional<morva::scene::HeadlessPage> scripted;
  std::optional<morva::scene::BuiltPage> built;
  morva::scene::PageAnimations animations;
  morva::web::PaintOutput paint;
  const auto pipeline_start = std::chrono::steady_clock::now();
  if (!no_scripts && files->scripted) {
    // The page is loaded again through the page loader: the markup read to find its scripts is not kept beside it.
    std::string().swap(files->html);
    auto ran = run_page_scripts(page, width, height, measurer, at_ms, animations);
    if (!ran) return failed("cannot run the scripts of " + page + ": " + ran.error().one_line());
    scripted = std::move(*ran);
    const morva::scene::SharedDocuments& documents = scripted->documents;
    if (load_local_frames(*documents.document.borrow_mut(), files->page)) {
      (void)morva::web::relayout_document(*documents.document.borrow_mut(), *documents.paint.borrow_mut(), viewport,
                                          *measurer);
    }
    (void)morva::scene::size_local_images(*documents.document.borrow_mut(), *documents.paint.borrow_mut(),
                                          files->page.parent_path(), viewport, *measurer);
    if (at_ms) {
      // The page's run left its animated values laid over it at that instant.
      auto document = documents.document.borrow_mut();
      const morva::scene::FrameOverlaysInPlace frames_in_place = animations.frame_overlays_in_place(*document);
      paint = morva::web::build_paint_output(*document, *documents.paint.borrow(), animations.overlay(), {});
    } else {
      paint = morva::web::build_paint_output(*documents.document.borrow(), *documents.paint.borrow(), {});
    }
  } else {
    built = morva::scene::build_page(*files, width, height, **provider, scale);
    if (load_local_frames(built->pipeline.document, files->page)) {
      (void)morva::web::relayout_document(built->pipeline.document, built->pipeline.paint, viewport, *measurer);
      built->paint = morva::web::build_paint_output(built->pipeline.document, built->pipeline.paint, {});
    }
    paint = at_ms ? morva::scene::sample_page_animations(built->pipeline, animations, *at_ms, viewport, *measurer)
                  : std::move(built->paint);
  }
  const double pipeline_ms = ms_since(pipeline_start);
  if (!a11y.empty()) {
    const auto wrote = [&]() -> morva::base::Result<void> {
      if (built) {
        return morva::scene::write_accessibility_json(a11y, built->pipeline.document, built->pipeline.form_controls,
                                                      width, height);
      }
      return morva::scene::write_accessibility_json(a11y, *scripted->documents.document.borrow(),
                                                    *scripted->documents.form_controls.borrow(), width, height);
    }();
    if (!wrote) return failed("cannot write " + a11y + ": " + wrote.error().one_line());
    if (out.empty()) return 0;
  }
  const auto replay_start = std::chrono::steady_clock::now();
  morva::scene::WebFrameCache cache;
  const morva::scene::CanvasImages canvas_images =
      scripted ? scripted_canvas_images(*scripted, paint, **renderer) : morva::scene::CanvasImages{};
  const zog::draw::Painter painter =
      morva::scene::record_page_frame(paint, *files, *provider, width, height, scale, cache, &canvas_images);
  const double replay_ms = ms_since(replay_start);
  const auto render_start = std::chrono::steady_clock::now();
  const auto shaper = std::make_shared<morva::scene::GlyphRunShaper>();
  morva::scene::FrameRenderTimes parts;
  auto image = morva::scene::render_recorded_frame(**renderer, painter, *shaper, **provider, &parts);
  if (!image) return failed("render failed: " + image.error().one_line());
  const double first_render_ms = ms_since(render_start);
  double render_ms = first_render_ms;
  if (repeat > 0) {
    // Later draws of the same frame find the shaders compiled and the glyphs in the atlas.
    std::vector<std::pair<double, morva::scene::FrameRenderTimes>> draws;
    for (int i = 0; i < repeat; ++i) {
      const auto again_start = std::chrono::steady_clock::now();
      morva::scene::FrameRenderTimes again_parts;
      auto again = morva::scene::render_recorded_frame(**renderer, painter, *shaper, **provider, &again_parts);
      if (!again) return failed("render failed: " + again.error().one_line());
      draws.emplace_back(ms_since(again_start), again_parts);
    }
    std::sort(draws.begin(), draws.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::tie(render_ms, parts) = draws[draws.size() / 2];
  }
  const auto png_start = std::chrono::steady_clock::now();
  morva::scene::RgbaImage png{image->width, image->height, std::move(image->pixels)};
  if (auto wrote = morva::scene::write_image_file(out, png); !wrote) {
    return failed("cannot write " + out + ": " + wrote.error().one_line());
  }
  const double png_ms = ms_since(png_start);
  if (time) {
    std::printf("pipeline_ms=%.2f replay_ms=%.2f render_ms=%.2f encode_ms=%.2f gpu_ms=%.2f readback_ms=%.2f "
                "setup_ms=%.2f png_ms=%.2f",
                pipeline_ms, replay_ms, render_ms, parts.encode_ms, parts.gpu_ms, parts.readback_ms, setup_ms, png_ms);
    if (repeat > 0) std::printf(" first_render_ms=%.2f", first_render_ms);
    std::printf("\n");
  }
  return 0;
}

}  // namespace morva::scene
