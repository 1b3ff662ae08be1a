// Internal to the GStreamer backend (its .cc files only): start-up, owned element handles, pipelines from
// descriptions, RGBA pictures out of samples, and the audio output. The backend's public headers stay free of
// GLib and GStreamer.
#pragma once

#include <gst/gst.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The sink media plays its sound into: the first working output of the machine, or, with fake devices or when
// no output opens (which is logged once), a sink that only keeps the clock.
[[nodiscard]] GstElement* make_audio_output();

}  // namespace morva::media::gst
