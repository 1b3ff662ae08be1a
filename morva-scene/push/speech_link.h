// The speech link: a page's speech feature talks to a Pollox server over the push client. Messages the page
// sends go out as frames on the "speech" channel; every frame the server sends on it, and the link's own status
// events, wait in a process-wide queue (at most 256, the oldest dropped first) until the page takes them. One link
// exists at a time; starting a new one closes the old. The link runs on the "morva-speech-push" runtime; these
// operations are called on the UI thread and never wait.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "morva-base/error.h"
#include "morva-base/json/json.h"

namespace morva::scene {

inline constexpr std::size_t kSpeechEventLimit = 256;
inline constexpr std::size_t kSpeechMessageLimit = 65536;

// The server's base URL from the speech URL: http or https (http only for a loopback host, since the token
// travels on the link), no query or fragment, a path ending in "/rps" (trailing slashes aside), which is taken
// off along with the trailing slashes.
[[nodiscard]] base::Result<std::string> speech_base_url(std::string_view url);

// Validates, replaces any earlier link, empties the event queue and starts connecting.
[[nodiscard]] base::Result<void> start_speech_link(std::string_view url, std::string_view token);
// Queues a message for the link ("speech message exceeds 65536 bytes", "speech transport is not connected",
// "speech transport queue is full or closed").
[[nodiscard]] base::Result<void> send_speech_message(const base::json::Json& message);
// Ends the current link, if any.
void close_speech_link();
// Every queued event, oldest first, as a JSON array; the queue is left empty.
[[nodiscard]] base::json::Json take_speech_events();

// Queues one event for the page and wakes the UI thread.
void push_speech_event(base::json::Json event);
// What wakes the UI thread after an event is queued: the window's event-loop wake-up unless replaced (tests).
void set_speech_event_waker(std::function<void()> wake);

}  // namespace morva::scene
