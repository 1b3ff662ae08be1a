// A media host for the scene's tests: it records what it is asked and answers from what the test put in it.
#pragma once

#include <deque>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "morva-js/media/media_host.h"

namespace morva::scene::testing {

// A media host that records what it is asked and answers from what the test put in it.
class FakeHost final : public js::MediaHost {
 public:
  // One entry per recorded call, in call order: a verb, then the element or track id, then any
  // value. Numbers go through std::to_string, so seeking "v" to 1.5 is logged as "seek v
  // 1.500000".
  std::vector<std::string> calls;
  // Keyed by element id. A test can fill in an entry beforehand; play and pause then change its
  // playback_state and leave the other fields as set.
  std::unordered_map<std::string, js::MediaElementState> states;
  // One queue for all elements: whichever asks first takes the front frame, and each frame is
  // handed out once.
  std::deque<js::VideoFrame> frames;
  js::MicrophoneLevel level;
  std::vector<float> samples;
  // What painting and the window ask of a page's host.
  std::optional<js::MediaHostError> frame_error;
  // Feeds both has_live_video() and live_video_elements(), so the two answers cannot disagree.
  std::vector<std::string> live_elements;
  bool capturing = false;
  // Kept apart from calls, so frames fetched while painting do not disturb a test that compares
  // calls.
  std::vector<std::string> frame_requests;

  js::MediaResult<std::vector<js::MediaDeviceInfo>> enumerate_devices() const override { return {}; }
  js::MediaResult<js::PermissionState> permission_state(js::CaptureKind) const override {
    return js::PermissionState::Granted;
  }
  // A request for both video and audio yields just the video track. The ids are fixed, so a second
  // capture returns "s1" and "t1" again.
  js::MediaResult<js::MediaStreamDescriptor> get_user_media(js::MediaRequest request) override {
    calls.push_back(request.video ? "capture video" : "capture audio");
    const js::TrackKind kind = request.video ? js::TrackKind::Video : js::TrackKind::Audio;
    return js::MediaStreamDescriptor{"s1", {js::TrackDescriptor{.id = "t1", .kind = kind}}};
  }
  js::MediaResult<void> stop_track(std::string_view id) override {
    calls.push_back("stop " + std::string(id));
    return {};
  }
  // A URL source is logged as "load" with its address, any other source as "show". The state
  // returned is a default one, and states is not touched.
  js::MediaResult<js::MediaElementState> load_media(std::string_view element, const js::MediaSource& source) override {
    if (const auto* url = std::get_if<js::UrlMediaSource>(&source)) {
      calls.push_back("load " + std::string(element) + " " + url->url);
    } else {
      calls.push_back("show " + std::string(element));
    }
    return js::MediaElementState{};
  }
  js::MediaResult<js::MediaElementState> play_media(std::string_view element) override {
    calls.push_back("play " + std::string(element));
    states[std::string(element)].playback_state = js::ElementPlaybackState::Playing;
    return states[std::string(element)];
  }
  js::MediaResult<js::MediaElementState> pause_media(std::string_view element) override {
    calls.push_back("pause " + std::string(element));
    states[std::string(element)].playback_state = js::ElementPlaybackState::Paused;
    return states[std::string(element)];
  }
  // Logs the position but stores nothing: the answer is a default state, not the element's entry
  // in states.
  js::MediaResult<js::MediaElementState> seek_media(std::string_view element, double seconds) override {
    calls.push_back("seek " + std::string(element) + " " + std::to_string(seconds));
    return js::MediaElementState{};
  }
  js::MediaResult<void> set_media_muted(std::string_view, bool) override { return {}; }
  js::MediaResult<std::optional<js::VideoFrame>> media_frame(std::string_view element) override {
    frame_requests.emplace_back(element);
    // The error wins over queued frames and leaves them in the queue. It is returned on each
    // request until the test clears it.
    if (frame_error) return std::unexpected(*frame_error);
    if (frames.empty()) return std::nullopt;
    // Moved out before pop_front(), which destroys the element that front() refers to.
    js::VideoFrame frame = std::move(frames.front());
    frames.pop_front();
    return frame;
  }
  js::MediaResult<std::optional<js::MicrophoneLevel>> microphone_level(std::string_view) override { return level; }
  js::MediaResult<std::optional<js::MicrophoneSamples>> microphone_samples(std::string_view) override {
    return js::MicrophoneSamples{.data = samples};
  }
  js::MediaResult<std::optional<js::FrameInfo>> capture_frame(std::string_view) override { return std::nullopt; }
  js::MediaResult<void> shutdown() override { return {}; }
  bool has_live_video() const override { return !live_elements.empty(); }
  std::vector<std::string> live_video_elements() const override { return live_elements; }
  std::vector<js::HostEvent> take_events() override { return {}; }
  bool capture_active() const override { return capturing; }
  js::MediaResult<js::MediaElementState> media_element_state(std::string_view element) override {
    // Asking about an unknown element adds a default entry to states, so a test that checks the
    // size of the map should expect that.
    return states[std::string(element)];
  }
  // Like the rate and volume setters below, this leaves a trace in calls only;
  // media_element_state() does not show it.
  js::MediaResult<void> set_media_loop(std::string_view element, bool looping) override {
    calls.push_back("loop " + std::string(element) + (looping ? " on" : " off"));
    return {};
  }
  js::MediaResult<void> set_media_playback_rate(std::string_view element, double rate) override {
    calls.push_back("rate " + std::string(element) + " " + std::to_string(rate));
    return {};
  }
  js::MediaResult<void> set_media_volume(std::string_view element, double volume) override {
    calls.push_back("volume " + std::string(element) + " " + std::to_string(volume));
    return {};
  }
};

}  // namespace morva::scene::testing
