#include "morva-scene/paint/page_render.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <system_error>

#include "morva-base/env.h"
#include "morva-base/text.h"
#include "morva-web/html/parsed_html.h"
#include "morva-web/util/text.h"
#include "morva-scene/paint/frame_encode.h"
#include "morva-scene/paint/image_natural_size.h"
#include "morva-scene/paint/image_source.h"
#include "morva-scene/text/text_metrics.h"
#include "zog-draw/gpu/image_draws.h"

namespace morva::scene {

namespace {

std::uint32_t device_extent(float css, float scale) {
  const double device = std::round(static_cast<double>(css) * scale);
  return device >= 1 ? static_cast<std::uint32_t>(std::min(device, 16384.0)) : 1;
}

bool has_scheme(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0) return false;
  for (const char c : text.substr(0, colon)) {
    if (!base::is_ascii_alphanumeric(c) && c != '+' && c != '-' && c != '.') return false;
  }
  return true;
}

}  // namespace

base::Result<PageFiles> read_page_files(const std::filesystem::path& page) {
  MORVA_TRY_ASSIGN(std::string html, base::read_file_bytes(page.string()));
  PageFiles files{std::filesystem::absolute(page), std::move(html), {}};
  // The parse tree alone tells the scripts and the sheet links: no document is built (a page's texts would be
  // copied into it, a long one megabytes at a time, only to be dropped).
  const web::ParsedHtml parsed = web::ParsedHtml::parse(files.html);
  std::vector<web::ParsedNode> pending{parsed.document()};
  while (!pending.empty()) {
    const web::ParsedNode node = pending.back();
    pending.pop_back();
    for (std::size_t i = node.child_count(); i > 0; --i) pending.push_back(node.child(i - 1));
    if (node.kind() != web::ParsedNodeKind::Element) continue;
    const std::string name = node.local_name();
    if (name == "script") files.scripted = true;
    for (std::size_t i = 0; i < node.attribute_count() && !files.scripted; ++i) {
      if (node.attribute(i).name.starts_with("on")) files.scripted = true;
    }
    if (name != "link" || node.element_namespace() != web::ParsedNamespace::Html) continue;
    const std::optional<std::string_view> rel = node.find_attribute("rel");
    const std::optional<std::string_view> found = node.find_attribute("href");
    if (!rel || !found || !web::rel_has_stylesheet(*rel)) continue;
    const std::string href(*found);
    if (href.starts_with("//") || has_scheme(href) || files.sheets.sheets.contains(href)) continue;
    const std::filesystem::path file = files.page.parent_path() / href.substr(0, href.find_first_of("?#"));
    if (base::Result<std::string> text = base::read_file_bytes(file.string())) {
      files.sheets.sheets.emplace(href, std::move(*text));
    }
  }
  return files;
}

std::optional<std::string> resolve_local_image(const std::filesystem::path& folder, std::string_view source) {
  const std::string_view trimmed = base::trim_ascii(source);
  if (trimmed.starts_with("data:")) {
    ImageSourceState images;
    return resolve_image_source(images, trimmed);
  }
  if (trimmed.empty() || trimmed.starts_with('/') || trimmed.starts_with('\\') || has_scheme(trimmed)) {
    return std::nullopt;
  }
  const std::filesystem::path relative(std::string(trimmed.substr(0, trimmed.find_first_of("?#"))));
  for (const auto& part : relative) {
    if (part == "..") return std::nullopt;
  }
  // Links are resolved: the file itself must still lie inside the folder.
  const std::optional<std::filesystem::path> contained = base::contained_path(folder, folder / relative);
  std::error_code error;
  if (!contained || !std::filesystem::is_regular_file(*contained, error)) return std::nullopt;
  const std::filesystem::path& file = *contained;
  // Image drawing opens only the files resolution handed out.
  vouch_for_image_path(file);
  return file.string();
}

void size_local_images(web::DocumentPipelineOutput& built, const std::filesystem::path& folder,
                       web::ViewportSize viewport, const web::TextMeasurer& measurer) {
  if (apply_local_image_sizes(built.document,
                              [&folder](std::string_view source) { return resolve_local_image(folder, source); })) {
    built.layout = web::relayout_document(built.document, built.paint, viewport, measurer);
  }
}

bool size_local_images(web::ViewDocument& document, web::PaintTable& paint, const std::filesystem::path& folder,
                       web::ViewportSize viewport, const web::TextMeasurer& measurer) {
  if (!apply_local_image_sizes(document,
                               [&folder](std::string_view source) { return resolve_local_image(folder, source); })) {
    return false;
  }
  (void)web::relayout_document(document, paint, viewport, measurer);
  return true;
}

BuiltPage build_page(const PageFiles& files, float width, float height, const zog::draw::TextProvider& provider,
                     float scale) {
  const ProviderTextMeasurer measurer(provider, scale);
  BuiltPage built{web::process_top_level_document(files.html, files.sheets, {width, height}, measurer), {}};
  // Pictures beside the page and in it lay out at their own size, read from their headers.
  size_local_images(built.pipeline, files.page.parent_path(), {width, height}, measurer);
  built.paint = web::build_paint_output(built.pipeline.document, built.pipeline.paint, {});
  return built;
}

zog::draw::Painter record_page_frame(const web::PaintOutput& page, const PageFiles& files,
                                     std::shared_ptr<zog::draw::TextProvider> provider, float width, float height,
                                     float scale, WebFrameCache& cache, const CanvasImages* canvases) {
  zog::draw::Painter painter(scale, device_extent(width, scale), device_extent(height, scale));
  painter.clear_color = zog::draw::srgba8_to_linear_premul(0xFFFFFFFFu);
  painter.text_provider = provider;
  WebPageFrame frame;
  frame.page = &page;
  frame.text = provider.get();
  frame.view_width = width;
  frame.view_height = height;
  if (canvases != nullptr) frame.canvas_images = *canvases;
  frame.resolve_image = [folder = files.page.parent_path()](std::string_view source) {
    return resolve_local_image(folder, source);
  };
  WebScrollRegistry registry;
  std::vector<ScrollContainerRecord> containers;
  painter.push_clip_rect({0, 0, width, height});
  (void)paint_web_page(painter, cache, registry, frame, containers);
  painter.pop_clip();
  cache.reuse_allowed = true;
  return painter;
}

base::Result<zog::draw::RgbaImage> render_recorded_frame(zog::draw::HeadlessRenderer& renderer,
                                                        const zog::draw::Painter& painter,
                                                        zog::draw::TextRunShaper& shaper,
                                                        const zog::draw::TextProvider& provider,
                                                        FrameRenderTimes* times) {
  auto stage_start = std::chrono::steady_clock::now();
  const auto stage_ms = [&] {
    const auto now = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(now - stage_start).count();
    stage_start = now;
    return ms;
  };
  const zog::draw::DrawList composed = prepare_for_gpu(painter.commands, painter.scale_factor, logical_frame(painter));
  const std::vector<zog::draw::GpuTextRun> text = gpu_text_runs(composed, shaper, provider, painter.scale_factor);
  zog::draw::FrameOptions options;
  const zog::draw::PaintColor clear = painter.clear_color.value_or(zog::draw::PaintColor{});
  options.clear = {clear.r, clear.g, clear.b, clear.a};
  // Only backdrop effects read what lies behind them from an offscreen copy; without them one pass straight into the
  // target draws the same pixels, without the offscreen target and its composite pass.
  options.direct = zog::draw::collect_backdrop_groups(composed).empty();
  // Commands are in CSS pixels; the viewport scales them to the target's device pixels.
  renderer.pass_manager().set_logical_scale(painter.scale_factor, 1.0f);
  MORVA_TRY(renderer.draw(composed, painter.width, painter.height, painter.scale_factor, options, text));
  FrameRenderTimes spent;
  spent.encode_ms = stage_ms();
  // The read-back waits for the frame anyway; waiting first tells the device's share from the copy's.
  renderer.context().wait_for_queue();
  spent.gpu_ms = stage_ms();
  auto image = renderer.read_back();
  spent.readback_ms = stage_ms();
  if (times != nullptr) *times = spent;
  return image;
}

}  // namespace morva::scene

// The layout tool sizes a page's pictures as morva-render does: it declares this and links it from here, so the
// engine library does not depend on image decoding.
void size_page_images(morva::web::DocumentPipelineOutput& built, const std::filesystem::path& page,
                      morva::web::ViewportSize viewport, const morva::web::TextMeasurer& measurer) {
  morva::scene::size_local_images(built, page.parent_path(), viewport, measurer);
}
