/*
 * Runs GStreamer pipelines written as text to produce small media files, and polls conditions
 * against a deadline. The two clip makers fill in a description and hand it to make_clip, which
 * blocks until the pipeline ends and answers an empty string on success. The polling helper is
 * independent of GStreamer.
 */
#include "morva-media/tests/clips.h"

#include <gst/gst.h>

#include <thread>

namespace morva::media::testing {

std::string make_clip(const std::string& description, const std::filesystem::path& path) {
  if (!gst_init_check(nullptr, nullptr, nullptr)) return "GStreamer did not start";
  std::string launch = description;
  // The description must contain "{out}", whose length is the 5; without it, replace throws. The
  // quotes keep a path with spaces in one piece for the parser.
  launch.replace(launch.find("{out}"), 5, "\"" + path.string() + "\"");
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(launch.c_str(), &error);
  // The parser can report an error and still return a partial pipeline, so both are released.
  if (error != nullptr) {
    std::string message = std::string("cannot build ") + launch + ": " + error->message;
    g_error_free(error);
    if (pipeline) gst_object_unref(pipeline);
    return message;
  }
  // The parsed pipeline comes with a floating reference; sinking it makes the unref below the
  // matching release.
  gst_object_ref_sink(pipeline);
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
  // Waits at most 120 s. A null message means the time ran out, which counts as failure.
  GstMessage* message = gst_bus_timed_pop_filtered(bus, 120 * GST_SECOND,
                                                   static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  const bool finished = message != nullptr && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
  if (message) gst_message_unref(message);
  gst_object_unref(bus);
  // An element must be back in the NULL state before its last reference goes.
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  return finished ? std::string() : "making " + path.string() + " failed: " + launch;
}

std::string make_red_webm(const std::filesystem::path& path, int width, int height, int pictures) {
  return make_clip("videotestsrc num-buffers=" + std::to_string(pictures) +
                       " pattern=solid-color foreground-color=0xffff0000 ! video/x-raw,width=" +
                       std::to_string(width) + ",height=" + std::to_string(height) +
                       ",framerate=30/1 ! vp8enc deadline=1 ! webmmux ! filesink location={out}",
                   path);
}

std::string make_sine_ogg(const std::filesystem::path& path) {
  // 44 buffers of the source's default 1024 samples are 45,056 samples, about 1.02 s at 44,100 Hz.
  return make_clip(
      "audiotestsrc num-buffers=44 wave=sine freq=440 ! audio/x-raw,rate=44100 ! audioconvert ! vorbisenc ! "
      "oggmux ! filesink location={out}",
      path);
}

bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    // One last call after the deadline catches a condition that came true during the sleep.
    if (std::chrono::steady_clock::now() >= deadline) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
  }
  return true;
}

}  // namespace morva::media::testing
