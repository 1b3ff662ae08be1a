// Internal to the GStreamer backend (its .cc files only): start-up, owned element handles, pipelines from
// descriptions, RGBA pictures out of samples, and the audio output. The backend's public headers stay free of
// GLib and GStreamer.
#pragma once

#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "morva-media/backend.h"
#include "morva-media/media_error.h"

namespace morva::media::gst {

inline constexpr const char* kFakeDevicesVar = "MORVA_MEDIA_FAKE_DEVICES";

// Starts GStreamer once per process; a failed start is remembered and answered again.
[[nodiscard]] BackendResult<void> ensure_media_system();

// MORVA_MEDIA_FAKE_DEVICES=1: test sources stand in for the camera, the microphone and the audio output.
[[nodiscard]] bool fake_devices();

struct ObjectUnref {
  void operator()(gpointer object) const {
    if (object != nullptr) gst_object_unref(object);
  }
};
using ElementPtr = std::unique_ptr<GstElement, ObjectUnref>;
using BusPtr = std::unique_ptr<GstBus, ObjectUnref>;

// A pipeline from its description; `kind` is the error's kind when it cannot be built.
[[nodiscard]] BackendResult<ElementPtr> parse_pipeline(const std::string& description, LinuxMediaErrorKind kind,
                                                       std::string_view label);

// The element named `name` inside a bin (a new reference), or null.
[[nodiscard]] ElementPtr child_by_name(GstElement* bin, const char* name);

// The text of an error message on a bus ("<message>" with the element's debug detail left out).
[[nodiscard]] std::string error_message_text(GstMessage* message);

// A sample's picture, negotiated as RGBA, copied into tightly packed rows (4 × width bytes each, top row first).
struct PackedPicture {
  std::vector<std::uint8_t> pixels;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};
[[nodiscard]] std::optional<PackedPicture> packed_rgba(GstSample* sample);

// Where the newest picture of a camera or a player waits: written by the sink's streaming thread, copied out on
// the UI thread.
struct PictureSlot {
  std::mutex mutex;
  PackedPicture picture;  // empty before the first
  std::atomic<std::uint64_t> frame_counter{0};

  // The sink callback (its data is the slot): publishes the sample's picture and counts it.
  static GstFlowReturn publish_sample(GstAppSink* sink, gpointer slot);
  // A copy of the picture when one was published after `last_counter`, which then takes the newest count.
  [[nodiscard]] std::optional<PackedPicture> take_newer(std::uint64_t& last_counter);
  void clear();
};

// The frame a painter gets of a packed picture (its bytes move into the frame).
[[nodiscard]] VideoFrame to_video_frame(PackedPicture picture);

// Gives the pipeline's sink, named "sink", its sample callback.
void set_sample_callback(GstElement* pipeline, GstFlowReturn (*callback)(GstAppSink*, gpointer), gpointer data);

// Drops every message of the pipeline's bus where it is posted, after handing an error's text to `on_error` (on
// the posting thread), so nothing waits on the bus for anyone to drain.
void report_errors_only(GstElement* pipeline, std::function<void(std::string)> on_error);

// The sink media plays its sound into: the first working output of the machine, or, with fake devices or when
// no output opens (which is logged once), a sink that only keeps the clock.
[[nodiscard]] GstElement* make_audio_output();

}  // namespace morva::media::gst
