/*
 * Holds the helpers shared by code that runs GStreamer pipelines: start-up, building and owning
 * elements, moving pictures between threads, routing bus messages and choosing an audio sink.
 * Start-up has to succeed before any other helper touches GStreamer. Pictures travel from an
 * appsink's streaming thread through packed_rgba into a PictureSlot, whose mutex guards the pixels
 * while an atomic counter tells the reader whether anything new has arrived. The start-up result
 * and the audio output's factory name are each worked out once and kept for the life of the
 * process.
 */
#include "morva-media/gstreamer/gst_support.h"

#include <gst/video/video.h>
#include <spdlog/logger.h>

#include <cstring>
#include <mutex>

#include "morva-base/env.h"
#include "morva-base/log.h"

namespace morva::media::gst {

BackendResult<void> ensure_media_system() {
  static std::once_flag once;
  static std::optional<LinuxMediaError> failure;
  // Concurrent first callers block here until the one attempt has finished, so each of them reads
  // a settled failure value.
  std::call_once(once, [] {
    GError* error = nullptr;
    if (!gst_init_check(nullptr, nullptr, &error)) {
      failure = LinuxMediaError{LinuxMediaErrorKind::BackendNotAvailable,
                                std::string("GStreamer: ") + (error ? error->message : "start-up failed")};
      base::logger("morva_media").error("GStreamer start-up failed: {}", failure->display());
      if (error) g_error_free(error);
    }
  });
  if (failure) return std::unexpected(*failure);
  return {};
}

bool fake_devices() {
  auto value = base::env_trimmed(kFakeDevicesVar);
  // Only "1" after trimming turns this on; an unset variable, "true" or "01" leaves the real
  // devices in use.
  return value && *value == "1";
}

BackendResult<ElementPtr> parse_pipeline(const std::string& description, LinuxMediaErrorKind kind,
                                         std::string_view label) {
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
  if (error != nullptr) {
    std::string message = std::string(label) + ": " + error->message;
    g_error_free(error);
    // gst_parse_launch can report an error and still return a partly built pipeline, so a set
    // error counts as failure and the partial result is released.
    if (pipeline) gst_object_unref(pipeline);
    return backend_error(kind, std::move(message));
  }
  if (pipeline == nullptr) return backend_error(kind, std::string(label) + ": no pipeline");
  // A new element carries a floating reference; sinking it gives the ElementPtr a real one to
  // release.
  return ElementPtr(GST_ELEMENT(gst_object_ref_sink(pipeline)));
}

ElementPtr child_by_name(GstElement* bin, const char* name) {
  return ElementPtr(gst_bin_get_by_name(GST_BIN(bin), name));
}

std::string error_message_text(GstMessage* message) {
  GError* error = nullptr;
  gchar* debug = nullptr;
  gst_message_parse_error(message, &error, &debug);
  std::string text = error ? error->message : "unknown error";
  if (error) g_error_free(error);
  g_free(debug);
  return text;
}

std::optional<PackedPicture> packed_rgba(GstSample* sample) {
  GstCaps* caps = gst_sample_get_caps(sample);
  GstBuffer* buffer = gst_sample_get_buffer(sample);
  GstVideoInfo info;
  // The caps have to be parsed first, because the frame map below reads the buffer according to
  // this info.
  if (caps == nullptr || buffer == nullptr || !gst_video_info_from_caps(&info, caps)) return std::nullopt;
  if (GST_VIDEO_INFO_FORMAT(&info) != GST_VIDEO_FORMAT_RGBA) return std::nullopt;
  GstVideoFrame frame;
  if (!gst_video_frame_map(&frame, &info, buffer, GST_MAP_READ)) return std::nullopt;
  PackedPicture picture;
  picture.width = static_cast<std::uint32_t>(GST_VIDEO_FRAME_WIDTH(&frame));
  picture.height = static_cast<std::uint32_t>(GST_VIDEO_FRAME_HEIGHT(&frame));
  const std::size_t row = std::size_t{picture.width} * 4;
  const auto* source = static_cast<const std::uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
  const std::size_t stride = static_cast<std::size_t>(GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0));
  picture.pixels.resize(row * picture.height);
  for (std::uint32_t y = 0; y < picture.height; ++y) {
    // Rows are copied one by one because the buffer may pad them. With width 3 and stride 16, a
    // row is 12 bytes: row 1 is read at offset 16 and written at offset 12.
    std::memcpy(picture.pixels.data() + y * row, source + y * stride, row);
  }
  gst_video_frame_unmap(&frame);
  return picture;
}

GstFlowReturn PictureSlot::publish_sample(GstAppSink* sink, gpointer data) {
  auto* slot = static_cast<PictureSlot*>(data);
  GstSample* sample = gst_app_sink_pull_sample(sink);
  // A null sample means end of stream or a stopped sink; answering OK leaves the flow undisturbed.
  if (sample == nullptr) return GST_FLOW_OK;
  std::optional<PackedPicture> picture = packed_rgba(sample);
  gst_sample_unref(sample);
  if (picture) {
    {
      std::lock_guard lock(slot->mutex);
      slot->picture = std::move(*picture);
    }
    // The count rises only after the picture is stored, so a reader who sees the new count finds
    // that picture or a later one.
    slot->frame_counter.fetch_add(1);
  }
  return GST_FLOW_OK;
}

std::optional<PackedPicture> PictureSlot::take_newer(std::uint64_t& last_counter) {
  // The count is read before the lock. A picture published in between is returned under the older
  // count and once more on the next call, so it can repeat but is not missed.
  const std::uint64_t counter = frame_counter.load();
  if (counter == last_counter) return std::nullopt;
  last_counter = counter;
  std::lock_guard lock(mutex);
  // A clear also changes the count, so a differing count may come with no picture.
  if (picture.pixels.empty()) return std::nullopt;
  return picture;
}

void PictureSlot::clear() {
  frame_counter = 0;
  std::lock_guard lock(mutex);
  picture = {};
}

VideoFrame to_video_frame(PackedPicture picture) {
  return VideoFrame{.data = std::move(picture.pixels),
                    .timestamp_us = 0,
                    .width = picture.width,
                    .height = picture.height,
                    .stride = picture.width * 4,
                    .format = js::PixelFormat::RGBA8};
}

// The pipeline must contain an appsink named "sink". The callback table is copied, but data is
// kept as a bare pointer with no destroy function, so it has to outlive the callbacks.
void set_sample_callback(GstElement* pipeline, GstFlowReturn (*callback)(GstAppSink*, gpointer), gpointer data) {
  ElementPtr sink = child_by_name(pipeline, "sink");
  GstAppSinkCallbacks callbacks{};
  callbacks.new_sample = callback;
  gst_app_sink_set_callbacks(GST_APP_SINK(sink.get()), &callbacks, data, nullptr);
}

void report_errors_only(GstElement* pipeline, std::function<void(std::string)> on_error) {
  using Handler = std::function<void(std::string)>;
  BusPtr bus(gst_element_get_bus(pipeline));
  gst_bus_set_sync_handler(
      bus.get(),
      [](GstBus*, GstMessage* message, gpointer data) {
        if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) (*static_cast<Handler*>(data))(error_message_text(message));
        // A message the handler drops is the handler's to unref.
        gst_message_unref(message);
        return GST_BUS_DROP;
      },
      new Handler(std::move(on_error)), [](gpointer data) { delete static_cast<Handler*>(data); });
}

namespace {

GstElement* clock_only_sink() {
  GstElement* sink = gst_element_factory_make("fakesink", nullptr);
  // fakesink does not wait for the clock by default; without sync, soundless media would rush to
  // its end.
  if (sink) g_object_set(sink, "sync", TRUE, nullptr);
  return sink;
}

// The factory of the machine's working audio output, found once: the automatic sink tries each output when it
// opens, and stands in a sink of its own that plays nothing when none works.
const std::string& working_output_factory() {
  static std::once_flag once;
  static std::string factory;
  std::call_once(once, [] {
    GstElement* made = gst_element_factory_make("autoaudiosink", nullptr);
    ElementPtr probe(made ? GST_ELEMENT(gst_object_ref_sink(made)) : nullptr);
    // READY is enough to make the automatic sink open a device and add its chosen child, without
    // playing anything.
    if (probe && gst_element_set_state(probe.get(), GST_STATE_READY) != GST_STATE_CHANGE_FAILURE) {
      GstIterator* children = gst_bin_iterate_elements(GST_BIN(probe.get()));
      GValue item = G_VALUE_INIT;
      if (gst_iterator_next(children, &item) == GST_ITERATOR_OK) {
        auto* child = GST_ELEMENT(g_value_get_object(&item));
        GstElementFactory* child_factory = gst_element_get_factory(child);
        const char* name = child_factory ? gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(child_factory)) : "";
        // A fakesink child means no real output opened, so the name stays empty and callers fall
        // back to the clock-only sink.
        if (std::strcmp(name, "fakesink") != 0) factory = name;
        g_value_reset(&item);
      }
      g_value_unset(&item);
      gst_iterator_free(children);
    }
    // An element must be back in NULL before its last reference goes; this also closes the probed
    // device.
    if (probe) gst_element_set_state(probe.get(), GST_STATE_NULL);
    if (factory.empty()) {
      base::diag("media", "no audio output opened; media plays without sound");
    }
  });
  return factory;
}

}  // namespace

// The sink comes back with its floating reference, for the playbin or bin that receives it to take
// over. It is null only when even fakesink cannot be made.
GstElement* make_audio_output() {
  if (fake_devices()) return clock_only_sink();
  const std::string& factory = working_output_factory();
  if (factory.empty()) return clock_only_sink();
  GstElement* sink = gst_element_factory_make(factory.c_str(), nullptr);
  return sink ? sink : clock_only_sink();
}

}  // namespace morva::media::gst
