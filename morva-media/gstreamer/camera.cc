// The camera: one GStreamer pipeline per live shared camera, whatever the number of its tracks. The pipeline's
// streaming thread publishes each picture into the camera's slot; tracks copy from the slot on the UI thread.
#include <gst/app/gstappsink.h>
#include <spdlog/logger.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <system_error>

#include "morva-base/log.h"
#include "morva-media/gstreamer/gst_support.h"
#include "morva-media/gstreamer_backend.h"

namespace morva::media {

namespace {

namespace fs = std::filesystem;

spdlog::logger& log() { return base::logger("morva_media::camera"); }

// The fake camera: a live test pattern at 640 × 480 and 30 pictures a second.
constexpr const char* kFakeCamera =
    "videotestsrc is-live=true pattern=smpte ! video/x-raw,width=640,height=480,framerate=30/1 ! videoconvert ! "
    "video/x-raw,format=RGBA ! appsink name=sink sync=false max-buffers=1 drop=true enable-last-sample=false";
constexpr const char* kDeviceCamera =
    "v4l2src ! videoconvert ! video/x-raw,format=RGBA ! "
    "appsink name=sink sync=false max-buffers=1 drop=true enable-last-sample=false";

bool camera_device_present() {
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/dev", ec)) {
    if (entry.path().filename().string().starts_with("video")) return true;
  }
  return false;
}

// Where the newest picture waits; written by the streaming thread, read by every track.
struct CameraFrameSlot {
  std::mutex mutex;
  gst::PackedPicture picture;  // empty before the first
  std::atomic<std::uint64_t> frame_counter{0};
  std::atomic<bool> running{false};
};

class SharedCamera {
 public:
  SharedCamera() { start(); }
  ~SharedCamera() {
    // Setting the pipeline to NULL waits for its streaming thread, so no callback outlives the slot.
    if (pipeline_) gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
  }
  SharedCamera(const SharedCamera&) = delete;
  SharedCamera& operator=(const SharedCamera&) = delete;

  CameraFrameSlot& slot() { return slot_; }

 private:
  void fail(const LinuxMediaError& error) {
    slot_.running = false;
    if (!failure_logged_.exchange(true)) log().error("camera capture failed: {}", error.display());
  }

  void start() {
    if (auto started = gst::ensure_media_system(); !started) return fail(started.error());
    const bool fake = gst::fake_devices();
    if (!fake && !camera_device_present()) {
      return fail({LinuxMediaErrorKind::DeviceNotAvailable, "no camera found"});
    }
    auto pipeline = gst::parse_pipeline(fake ? kFakeCamera : kDeviceCamera, LinuxMediaErrorKind::CaptureFailed,
                                        "camera pipeline");
    if (!pipeline) return fail(pipeline.error());
    pipeline_ = std::move(*pipeline);

    gst::ElementPtr sink = gst::child_by_name(pipeline_.get(), "sink");
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = &SharedCamera::on_new_sample;
    gst_app_sink_set_callbacks(GST_APP_SINK(sink.get()), &callbacks, this, nullptr);

    gst::BusPtr bus(gst_element_get_bus(pipeline_.get()));
    gst_bus_set_sync_handler(bus.get(), &SharedCamera::on_bus_message, this, nullptr);

    slot_.running = true;
    if (gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
      fail({LinuxMediaErrorKind::CaptureFailed, "the camera did not start"});
    }
  }

  static GstFlowReturn on_new_sample(GstAppSink* sink, gpointer data) {
    auto* self = static_cast<SharedCamera*>(data);
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (sample == nullptr) return GST_FLOW_OK;
    std::optional<gst::PackedPicture> picture = gst::packed_rgba(sample);
    gst_sample_unref(sample);
    if (picture) {
      {
        std::lock_guard lock(self->slot_.mutex);
        self->slot_.picture = std::move(*picture);
      }
      self->slot_.frame_counter.fetch_add(1);
    }
    return GST_FLOW_OK;
  }

  // Runs on the thread that posts; nothing is left on the bus for anyone to drain.
  static GstBusSyncReply on_bus_message(GstBus*, GstMessage* message, gpointer data) {
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
      static_cast<SharedCamera*>(data)->fail({LinuxMediaErrorKind::CaptureFailed, gst::error_message_text(message)});
    }
    return GST_BUS_DROP;
  }

  CameraFrameSlot slot_;
  gst::ElementPtr pipeline_;
  std::atomic<bool> failure_logged_{false};
};

// The process's current shared camera, while any track of it lives.
struct CameraRegistry {
  std::mutex mutex;
  std::weak_ptr<SharedCamera> current;
};

CameraRegistry& registry() {
  static CameraRegistry instance;
  return instance;
}

class GstCameraTrack final : public CameraTrack {
 public:
  explicit GstCameraTrack(std::shared_ptr<SharedCamera> camera) : camera_(std::move(camera)) {}

  std::optional<VideoFrame> latest_camera_frame() override {
    CameraFrameSlot& slot = camera_->slot();
    const std::uint64_t counter = slot.frame_counter.load();
    if (counter != last_counter_) {
      last_counter_ = counter;
      std::lock_guard lock(slot.mutex);
      if (!slot.picture.pixels.empty()) cached_ = slot.picture;
    }
    if (!cached_) return std::nullopt;
    return VideoFrame{.data = cached_->pixels,
                      .timestamp_us = 0,
                      .width = cached_->width,
                      .height = cached_->height,
                      .stride = cached_->width * 4,
                      .format = js::PixelFormat::RGBA8};
  }

 private:
  std::shared_ptr<SharedCamera> camera_;
  std::uint64_t last_counter_ = 0;
  std::optional<gst::PackedPicture> cached_;
};

}  // namespace

std::unique_ptr<CameraTrack> open_camera() {
  CameraRegistry& shared = registry();
  // Held while a new camera starts, so two tracks opened at once still share one pipeline.
  std::lock_guard lock(shared.mutex);
  std::shared_ptr<SharedCamera> camera = shared.current.lock();
  if (!camera) {
    camera = std::make_shared<SharedCamera>();
    shared.current = camera;
  }
  return std::make_unique<GstCameraTrack>(std::move(camera));
}

bool camera_capture_running() {
  CameraRegistry& shared = registry();
  std::lock_guard lock(shared.mutex);
  std::shared_ptr<SharedCamera> camera = shared.current.lock();
  return camera && camera->slot().running.load();
}

}  // namespace morva::media
