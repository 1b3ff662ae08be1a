// The camera: one GStreamer pipeline per live shared camera, whatever the number of its tracks. The pipeline's
// streaming thread publishes each picture into the camera's slot; tracks copy from the slot on the UI thread.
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

class SharedCamera {
 public:
  SharedCamera() { start(); }
  ~SharedCamera() {
    // Setting the pipeline to NULL waits for its streaming thread, so no callback outlives the slot.
    if (pipeline_) gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
  }
  SharedCamera(const SharedCamera&) = delete;
  SharedCamera& operator=(const SharedCamera&) = delete;

  gst::PictureSlot& slot() { return slot_; }
  [[nodiscard]] bool running() const { return running_; }

 private:
  void fail(const LinuxMediaError& error) {
    running_ = false;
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
    gst::set_sample_callback(pipeline_.get(), &gst::PictureSlot::publish_sample, &slot_);
    gst::report_errors_only(pipeline_.get(), [this](std::string message) {
      fail({LinuxMediaErrorKind::CaptureFailed, std::move(message)});
    });
    running_ = true;
    if (gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
      fail({LinuxMediaErrorKind::CaptureFailed, "the camera did not start"});
    }
  }

  gst::PictureSlot slot_;
  gst::ElementPtr pipeline_;
  std::atomic<bool> running_{false};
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
    if (auto newer = camera_->slot().take_newer(last_counter_)) cached_ = std::move(*newer);
    if (!cached_) return std::nullopt;
    return gst::to_video_frame(*cached_);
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
  return camera && camera->running();
}

}  // namespace morva::media
