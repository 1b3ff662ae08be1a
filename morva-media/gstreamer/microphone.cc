// The microphone: a GStreamer pipeline per capturing track, delivering 32-bit float samples. The streaming thread
// averages the channels, measures each packet and appends the samples to the capture's list; the UI thread takes
// them out.
#include <gst/app/gstappsink.h>
#include <gst/audio/audio.h>
#include <spdlog/logger.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include "morva-base/log.h"
#include "morva-media/gstreamer/gst_support.h"
#include "morva-media/gstreamer_backend.h"

namespace morva::media {

namespace {

spdlog::logger& log() { return base::logger("morva_media::microphone"); }

// At most a second of samples at 48 kHz waits for a take; the oldest go first.
constexpr std::size_t kMaxSamples = 48000;
// Reported as the sample rate until the first packet's caps supply the real one.
constexpr std::uint32_t kSampleRateUntilKnown = 44100;

// Both descriptions must end in interleaved F32LE, since the callback reads the bytes as floats,
// and in an appsink named "sink", which is looked up by that name. With sync=false, packets are
// delivered as they arrive instead of waiting for the clock.
constexpr const char* kFakeMicrophone =
    "audiotestsrc is-live=true wave=sine freq=440 volume=0.5 ! audio/x-raw,rate=48000 ! audioconvert ! "
    "audio/x-raw,format=F32LE,layout=interleaved ! appsink name=sink sync=false enable-last-sample=false";
constexpr const char* kDeviceMicrophone =
    "pulsesrc ! audioconvert ! audio/x-raw,format=F32LE,layout=interleaved ! "
    "appsink name=sink sync=false enable-last-sample=false";

enum class CaptureState : std::uint8_t { Idle = 0, Capturing = 2 };

// Shared between the streaming thread and the object's owner: the mutex guards only the sample
// list, and the remaining fields are atomics.
struct MicrophoneShared {
  std::mutex mutex;
  std::vector<float> samples;
  std::atomic<float> rms{0};
  std::atomic<float> peak{0};
  std::atomic<std::uint32_t> sample_rate{kSampleRateUntilKnown};
  std::atomic<bool> changed{false};
  std::atomic<bool> running{false};
  std::atomic<bool> failure_logged{false};

  void fail(const LinuxMediaError& error) {
    running = false;
    // The exchange lets only the first error of a capture reach the log; the next successful spawn
    // arms it again.
    if (!failure_logged.exchange(true)) log().error("microphone capture failed: {}", error.display());
  }
};

// One packet's samples as one channel, each frame the mean of its channels.
std::vector<float> mono_samples(const float* interleaved, std::size_t frames, std::uint32_t channels) {
  std::vector<float> mono(frames);
  for (std::size_t frame = 0; frame < frames; ++frame) {
    float sum = 0;
    for (std::uint32_t c = 0; c < channels; ++c) sum += interleaved[frame * channels + c];
    mono[frame] = sum / static_cast<float>(channels);
  }
  return mono;
}

class GstMicrophoneCapture final : public MicrophoneCapture {
 public:
  // The pipeline's callbacks hold a bare pointer to shared_, so the pipeline has to stop before
  // the members are destroyed.
  ~GstMicrophoneCapture() override { (void)stop_microphone_capture(); }

  BackendResult<void> spawn_microphone_capture() override {
    // A capture whose device failed still counts as Capturing, so another spawn does nothing until
    // a stop has run.
    if (state_ == CaptureState::Capturing) return {};
    if (auto started = gst::ensure_media_system(); !started) return std::unexpected(started.error());
    auto pipeline = gst::parse_pipeline(gst::fake_devices() ? kFakeMicrophone : kDeviceMicrophone,
                                        LinuxMediaErrorKind::CaptureFailed, "microphone pipeline");
    if (!pipeline) return std::unexpected(pipeline.error());
    pipeline_ = std::move(*pipeline);
    shared_.failure_logged = false;

    // Both callbacks are installed before the pipeline starts, so neither the first packet nor an
    // early error is missed.
    gst::set_sample_callback(pipeline_.get(), &GstMicrophoneCapture::on_new_sample, &shared_);
    gst::report_errors_only(pipeline_.get(), [shared = &shared_](std::string message) {
      shared->fail({LinuxMediaErrorKind::CaptureFailed, std::move(message)});
    });

    // Set before the state change, because an error posted from another thread during it clears
    // the flag; setting it afterwards would overwrite that.
    shared_.running = true;
    state_ = CaptureState::Capturing;
    // A device that cannot open is the log's business, as for the camera: the track stays, silent.
    if (gst_element_set_state(pipeline_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
      shared_.fail({LinuxMediaErrorKind::CaptureFailed, "the microphone did not start"});
    }
    return {};
  }

  BackendResult<void> stop_microphone_capture() override {
    if (pipeline_) {
      // Going to NULL waits for the streaming thread, so no late packet can overwrite the levels
      // zeroed below. Samples not yet taken stay in the list and can still be fetched after the
      // stop.
      gst_element_set_state(pipeline_.get(), GST_STATE_NULL);
      pipeline_.reset();
    }
    state_ = CaptureState::Idle;
    shared_.running = false;
    shared_.rms = 0;
    shared_.peak = 0;
    return {};
  }

  std::optional<MicrophoneUpdate> take_microphone_update() override {
    // The flag is cleared before the list is taken. A packet landing in between is taken now but
    // raises the flag again, so the next call may find an empty list, which the check below
    // answers with nothing.
    if (!shared_.changed.exchange(false)) return std::nullopt;
    std::vector<float> taken;
    {
      std::lock_guard lock(shared_.mutex);
      // Swapping keeps the lock short: the streaming thread never waits for samples to be copied
      // out.
      taken.swap(shared_.samples);
    }
    if (taken.empty()) return std::nullopt;
    return MicrophoneUpdate{.samples = std::move(taken), .sample_rate = shared_.sample_rate.load()};
  }

  MicrophoneReading last_reading() const override {
    // Three separate loads, so a reading taken while a packet arrives may mix values from two
    // packets.
    return {shared_.rms.load(), shared_.peak.load(), shared_.sample_rate.load()};
  }

 private:
  static GstFlowReturn on_new_sample(GstAppSink* sink, gpointer data) {
    auto* shared = static_cast<MicrophoneShared*>(data);
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (sample == nullptr) return GST_FLOW_OK;
    GstAudioInfo info;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    GstMapInfo map;
    if (gst_audio_info_from_caps(&info, gst_sample_get_caps(sample)) && buffer &&
        gst_buffer_map(buffer, &map, GST_MAP_READ)) {
      const auto channels = static_cast<std::uint32_t>(std::max(1, GST_AUDIO_INFO_CHANNELS(&info)));
      // Whole frames only: 3840 bytes in two channels are 3840 / (4 × 2) = 480 frames, and a
      // trailing partial frame is ignored.
      const std::size_t frames = map.size / (sizeof(float) * channels);
      std::vector<float> mono = mono_samples(reinterpret_cast<const float*>(map.data), frames, channels);
      gst_buffer_unmap(buffer, &map);
      // The device pipeline does not fix a rate, so it is read from each packet's caps.
      shared->sample_rate = static_cast<std::uint32_t>(GST_AUDIO_INFO_RATE(&info));
      if (!mono.empty()) {
        const SampleLevel level = measure_level(mono);
        shared->rms = level.rms;
        shared->peak = level.peak;
        std::lock_guard lock(shared->mutex);
        shared->samples.insert(shared->samples.end(), mono.begin(), mono.end());
        if (shared->samples.size() > kMaxSamples) {
          // Drops the excess from the front: 47900 waiting samples plus 480 new ones make 48380,
          // so the oldest 380 go.
          shared->samples.erase(shared->samples.begin(),
                                shared->samples.begin() + static_cast<std::ptrdiff_t>(shared->samples.size() - kMaxSamples));
        }
        // Raised while the lock is still held and after the append, so a set flag follows samples
        // already in the list.
        shared->changed = true;
      }
    }
    gst_sample_unref(sample);
    return GST_FLOW_OK;
  }

  // Declared before pipeline_, so it is destroyed after it.
  MicrophoneShared shared_;
  gst::ElementPtr pipeline_;
  CaptureState state_ = CaptureState::Idle;
};

}  // namespace

std::unique_ptr<MicrophoneCapture> new_microphone_state() { return std::make_unique<GstMicrophoneCapture>(); }

}  // namespace morva::media
