// host.speech: a two-way message channel to a speech service over the push transport (the process's speech
// link): connect with the service's push URL and a one-use ticket, send JSON messages, take the events that
// arrived. Audio playback answers that nothing is played. Capability "host.speech".
#pragma once

#include <array>
#include <string_view>

#include "host-functions/host_call.h"

namespace morva::host {

inline constexpr std::array<std::string_view, 8> kSpeechMethods = {
    "connect", "send", "takeEvents", "playAudio", "interruptAudio", "finishAudio", "pendingAudioMs", "close"};
enum class SpeechMethod { Connect, Send, TakeEvents, PlayAudio, InterruptAudio, FinishAudio, PendingAudioMs, Close };

[[nodiscard]] HostResult run_speech_method(SpeechMethod method, const base::json::Json& args);

}  // namespace morva::host
