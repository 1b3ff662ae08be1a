// Players of local media files over GStreamer's playbin. No thread of ours runs per player: the UI thread makes
// asynchronous state changes, drains the player's bus without waiting when it asks for the state, and queries the
// position on demand; the video sink's callback publishes each picture from GStreamer's streaming thread.
//
// The decoder reads local files only. A page's network media are fetched by the page (through its guard and CORS)
// and handed over as files; so a load names a path, which becomes a "file://" URI here, and every element playbin
// sets up is checked before it may open anything: the source must be the file source, and no adaptive demuxer may
// download what a playlist file names.
#include <gst/app/gstappsink.h>
#include <spdlog/logger.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <utility>

#include "morva-base/log.h"
#include "morva-media/gstreamer/gst_support.h"
#include "morva-media/gstreamer_backend.h"

namespace morva::media {

namespace {

spdlog::logger& log() { return base::logger("morva_media::playback"); }

constexpr const char* kLocalFilesOnly = "the media decoder reads local files only";
// Positions beyond this (some thirty years) are taken as this, so they stay within GStreamer's clock range.
constexpr double kLatestPositionSeconds = 1e9;
// playbin's flag for decoding video.
constexpr guint kPlayFlagVideo = 0x1;

std::uint64_t saturating_ms(gint64 nanoseconds) {
  if (nanoseconds <= 0) return 0;
  return static_cast<std::uint64_t>(nanoseconds / GST_MSECOND);
}

class Playbin {
 public:
  static BackendResult<std::unique_ptr<Playbin>> create(bool with_video) {
    if (auto started = gst::ensure_media_system(); !started) return std::unexpected(started.error());
    gst::ElementPtr playbin(gst_element_factory_make("playbin", nullptr));
    if (!playbin) {
      return backend_error(LinuxMediaErrorKind::InitializationFailed, "playbin: the element is not available");
    }
    gst_object_ref_sink(playbin.get());
    auto player = std::unique_ptr<Playbin>(new Playbin(std::move(playbin)));
    if (auto attached = player->attach_sinks(with_video); !attached) return std::unexpected(attached.error());
    return player;
  }

  ~Playbin() {
    // NULL waits for the streaming threads, so no callback outlives the slot.
    gst_element_set_state(playbin_.get(), GST_STATE_NULL);
    // A message left on the bus holds its sender, playbin itself among them (its ASYNC_DONE, say): flushed, the
    // messages go and playbin_'s reference is the last one, so the pipeline is freed with the player.
    gst::BusPtr bus(gst_element_get_bus(playbin_.get()));
    gst_bus_set_flushing(bus.get(), TRUE);
  }
  Playbin(const Playbin&) = delete;
  Playbin& operator=(const Playbin&) = delete;

  BackendResult<void> load(std::string_view source) {
    if (source.find("://") != std::string_view::npos) {
      return backend_error(LinuxMediaErrorKind::InvalidSource, kLocalFilesOnly);
    }
    GError* error = nullptr;
    const std::string path(source);
    gchar* uri = gst_filename_to_uri(path.c_str(), &error);
    if (uri == nullptr) {
      std::string message = "not a file path: " + path + (error ? std::string(" (") + error->message + ")" : "");
      if (error) g_error_free(error);
      return backend_error(LinuxMediaErrorKind::InvalidSource, std::move(message));
    }
    gst_element_set_state(playbin_.get(), GST_STATE_READY);
    drain_bus();  // what the old source reported no longer counts
    loaded_ = ended_ = failed_ = false;
    pending_seek_.reset();
    refused_ = false;
    pictures_.clear();
    last_counter_ = 0;
    g_object_set(playbin_.get(), "uri", uri, nullptr);
    g_free(uri);
    if (gst_element_set_state(playbin_.get(), play_requested_ ? GST_STATE_PLAYING : GST_STATE_PAUSED) ==
        GST_STATE_CHANGE_FAILURE) {
      // A file that cannot be opened shows as a failed player, as one that cannot be decoded does later.
      failed_ = true;
    }
    return {};
  }

  BackendResult<void> play() {
    play_requested_ = true;
    if (gst_element_set_state(playbin_.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
      return backend_error(LinuxMediaErrorKind::PlaybackFailed, "play: the media cannot be played");
    }
    return {};
  }

  BackendResult<void> pause() {
    play_requested_ = false;
    if (gst_element_set_state(playbin_.get(), GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
      return backend_error(LinuxMediaErrorKind::PlaybackFailed, "pause: the media cannot be paused");
    }
    return {};
  }

  BackendResult<void> stop() {
    play_requested_ = false;
    gst_element_set_state(playbin_.get(), GST_STATE_PAUSED);
    return seek(0);
  }

  BackendResult<void> seek(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) seconds = 0;
    seconds = std::min(seconds, kLatestPositionSeconds);
    drain_bus();
    // Until the media is ready there is nothing to seek in; the position is applied once it is.
    if (!loaded_) {
      pending_seek_ = seconds;
      return {};
    }
    if (!seek_to(static_cast<gint64>(seconds * GST_SECOND))) {
      return backend_error(LinuxMediaErrorKind::SeekFailed, "seek: the media refused the position");
    }
    return {};
  }

  void set_volume(double volume) {
    g_object_set(playbin_.get(), "volume", std::clamp(std::isnan(volume) ? 0.0 : volume, 0.0, 1.0), nullptr);
  }
  void set_muted(bool muted) { g_object_set(playbin_.get(), "mute", muted ? TRUE : FALSE, nullptr); }
  void set_loop(bool looping) { looping_ = looping; }
  void set_playback_rate(double rate) {
    if (!std::isfinite(rate) || rate <= 0) return;
    rate_ = rate;
    drain_bus();
    if (loaded_) {
      gint64 position = 0;
      gst_element_query_position(playbin_.get(), GST_FORMAT_TIME, &position);
      (void)seek_to(position);
    }
  }

  PlayerStatus status() {
    drain_bus();
    PlayerStatus status;
    status.state = state();
    gint64 position = 0;
    gint64 duration = 0;
    if (gst_element_query_position(playbin_.get(), GST_FORMAT_TIME, &position)) {
      status.current_ms = saturating_ms(position);
    }
    if (gst_element_query_duration(playbin_.get(), GST_FORMAT_TIME, &duration)) {
      status.duration_ms = saturating_ms(duration);
    }
    return status;
  }

  std::optional<VideoFrame> snapshot() {
    std::optional<gst::PackedPicture> newer = pictures_.take_newer(last_counter_);
    if (!newer) return std::nullopt;
    return gst::to_video_frame(std::move(*newer));
  }

 private:
  explicit Playbin(gst::ElementPtr playbin) : playbin_(std::move(playbin)) {}

  BackendResult<void> attach_sinks(bool with_video) {
    GstElement* audio_sink = gst::make_audio_output();
    if (audio_sink == nullptr) {
      return backend_error(LinuxMediaErrorKind::InitializationFailed, "audio sink: no sink element is available");
    }
    g_object_set(playbin_.get(), "audio-sink", audio_sink, nullptr);
    if (with_video) {
      GstElement* sink = gst_element_factory_make("appsink", nullptr);
      if (sink == nullptr) {
        return backend_error(LinuxMediaErrorKind::InitializationFailed, "video sink: appsink is not available");
      }
      GstCaps* caps = gst_caps_from_string("video/x-raw,format=RGBA");
      g_object_set(sink, "caps", caps, "sync", TRUE, "enable-last-sample", FALSE, "max-buffers", 2u, nullptr);
      gst_caps_unref(caps);
      GstAppSinkCallbacks callbacks{};
      callbacks.new_sample = &gst::PictureSlot::publish_sample;
      gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, &pictures_, nullptr);
      g_object_set(playbin_.get(), "video-sink", sink, nullptr);
    } else {
      guint flags = 0;
      g_object_get(playbin_.get(), "flags", &flags, nullptr);
      g_object_set(playbin_.get(), "flags", flags & ~kPlayFlagVideo, nullptr);
    }
    g_signal_connect(playbin_.get(), "source-setup", G_CALLBACK(&Playbin::on_source_setup), &refused_);
    g_signal_connect(playbin_.get(), "element-setup", G_CALLBACK(&Playbin::on_element_setup), &refused_);
    gst::BusPtr bus(gst_element_get_bus(playbin_.get()));
    gst_bus_set_sync_handler(bus.get(), &Playbin::keep_wanted_messages, nullptr, nullptr);
    return {};
  }

  bool seek_to(gint64 position_ns) {
    const bool done = gst_element_seek(playbin_.get(), rate_, GST_FORMAT_TIME,
                                       static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                                       GST_SEEK_TYPE_SET, position_ns, GST_SEEK_TYPE_NONE, GST_CLOCK_TIME_NONE);
    if (done) ended_ = false;
    return done;
  }

  void drain_bus() {
    gst::BusPtr bus(gst_element_get_bus(playbin_.get()));
    while (GstMessage* message = gst_bus_pop(bus.get())) {
      switch (GST_MESSAGE_TYPE(message)) {
        case GST_MESSAGE_EOS:
          if (looping_ && seek_to(0)) break;
          ended_ = true;
          break;
        case GST_MESSAGE_ERROR:
          failed_ = true;
          log().debug("media playback failed: {}", gst::error_message_text(message));
          break;
        case GST_MESSAGE_ASYNC_DONE:
          loaded_ = true;
          if (pending_seek_) {
            const double seconds = *std::exchange(pending_seek_, std::nullopt);
            (void)seek_to(static_cast<gint64>(seconds * GST_SECOND));
          }
          break;
        default:
          break;
      }
      gst_message_unref(message);
    }
  }

  EnginePlaybackState state() const {
    if (failed_ || refused_) return EnginePlaybackState::Failed;
    if (ended_) return EnginePlaybackState::Ended;
    if (!loaded_) return EnginePlaybackState::Loading;
    GstState current = GST_STATE_NULL;
    GstState pending = GST_STATE_VOID_PENDING;
    gst_element_get_state(playbin_.get(), &current, &pending, 0);
    if (current == GST_STATE_PLAYING) return EnginePlaybackState::Playing;
    if (current == GST_STATE_PAUSED) {
      return play_requested_ ? EnginePlaybackState::Loading : EnginePlaybackState::Paused;
    }
    return EnginePlaybackState::Loading;
  }

  // Only what the state needs stays on the bus for the UI thread; the rest is dropped where it is posted.
  static GstBusSyncReply keep_wanted_messages(GstBus*, GstMessage* message, gpointer) {
    switch (GST_MESSAGE_TYPE(message)) {
      case GST_MESSAGE_EOS:
      case GST_MESSAGE_ERROR:
      case GST_MESSAGE_ASYNC_DONE:
        return GST_BUS_PASS;
      default:
        // A message the handler drops is the handler's to unref.
        gst_message_unref(message);
        return GST_BUS_DROP;
    }
  }

  // Whether an element playbin sets up keeps to local files: a source other than the file source would open the
  // network, and an adaptive demuxer downloads the segments a playlist names.
  static bool reads_local_files_only(GstElement* element) {
    GstElementFactory* factory = gst_element_get_factory(element);
    if (factory == nullptr) return true;
    const char* name = gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory));
    const char* klass = gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS);
    const std::string_view kinds = klass ? klass : "";
    if (kinds.find("Adaptive") != std::string_view::npos) return false;
    if (kinds.find("Source") != std::string_view::npos) return std::strcmp(name, "filesrc") == 0;
    return true;
  }

  static void refuse_if_not_local(GstElement* element, std::atomic<bool>* refused) {
    if (reads_local_files_only(element)) return;
    // Locked, the element never leaves its initial state, so it opens nothing.
    gst_element_set_locked_state(element, TRUE);
    *refused = true;
    log().warn("media decoder refused {}: {}", GST_ELEMENT_NAME(element), kLocalFilesOnly);
  }

  static void on_source_setup(GstElement*, GstElement* source, gpointer data) {
    refuse_if_not_local(source, static_cast<std::atomic<bool>*>(data));
  }
  static void on_element_setup(GstElement*, GstElement* element, gpointer data) {
    refuse_if_not_local(element, static_cast<std::atomic<bool>*>(data));
  }

  gst::ElementPtr playbin_;
  gst::PictureSlot pictures_;
  // Set from the streaming threads when an element that would read more than local files was refused.
  std::atomic<bool> refused_{false};
  std::uint64_t last_counter_ = 0;
  bool loaded_ = false;
  bool ended_ = false;
  bool failed_ = false;
  bool play_requested_ = false;
  bool looping_ = false;
  double rate_ = 1.0;
  std::optional<double> pending_seek_;
};

// One class serves both kinds: an audio player is a video player that decodes no video.
class GstPlayer final : public VideoPlayer {
 public:
  explicit GstPlayer(std::unique_ptr<Playbin> playbin) : playbin_(std::move(playbin)) {}
  BackendResult<void> load(std::string_view source) override { return playbin_->load(source); }
  BackendResult<void> play() override { return playbin_->play(); }
  BackendResult<void> pause() override { return playbin_->pause(); }
  BackendResult<void> stop() override { return playbin_->stop(); }
  BackendResult<void> seek(double seconds) override { return playbin_->seek(seconds); }
  void set_volume(double volume) override { playbin_->set_volume(volume); }
  void set_loop(bool looping) override { playbin_->set_loop(looping); }
  PlayerStatus status() override { return playbin_->status(); }
  void set_muted(bool muted) override { playbin_->set_muted(muted); }
  void set_playback_rate(double rate) override { playbin_->set_playback_rate(rate); }
  std::optional<VideoFrame> video_frame_snapshot() override { return playbin_->snapshot(); }

 private:
  std::unique_ptr<Playbin> playbin_;
};

}  // namespace

BackendResult<std::unique_ptr<VideoPlayer>> spawn_video_player() {
  auto playbin = Playbin::create(/*with_video=*/true);
  if (!playbin) return std::unexpected(playbin.error());
  return std::make_unique<GstPlayer>(std::move(*playbin));
}

BackendResult<std::unique_ptr<AudioPlayer>> spawn_audio_player() {
  auto playbin = Playbin::create(/*with_video=*/false);
  if (!playbin) return std::unexpected(playbin.error());
  return std::make_unique<GstPlayer>(std::move(*playbin));
}

}  // namespace morva::media
