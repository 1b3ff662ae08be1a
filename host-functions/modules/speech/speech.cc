#include "host-functions/modules/speech/speech.h"

#include <nlohmann/json.hpp>

#include "morva-scene/push/speech_link.h"

namespace morva::host {

namespace {

using base::json::Json;

constexpr std::string_view kOperation = "host.speech";

HostError failed(const base::Error& error) { return HostError::operation_failed(kOperation, error.message()); }

}  // namespace

HostResult run_speech_method(SpeechMethod method, const Json& args) {
  switch (method) {
    case SpeechMethod::Connect: {
      std::expected<std::string, HostError> url = string_field(args, "url");
      if (!url) return std::unexpected(std::move(url.error()));
      std::expected<std::string, HostError> token = string_field(args, "token");
      if (!token) return std::unexpected(std::move(token.error()));
      if (base::Result<void> started = scene::start_speech_link(*url, *token); !started) {
        return std::unexpected(failed(started.error()));
      }
      return Json(nullptr);
    }
    case SpeechMethod::Send: {
      auto message = args.is_object() ? args.find("message") : args.end();
      if (!args.is_object() || message == args.end()) {
        return std::unexpected(HostError::invalid_argument("host.speech.send requires message"));
      }
      if (base::Result<void> sent = scene::send_speech_message(*message); !sent) {
        return std::unexpected(failed(sent.error()));
      }
      return Json(nullptr);
    }
    case SpeechMethod::TakeEvents:
      return scene::take_speech_events();
    case SpeechMethod::PlayAudio: {
      std::expected<std::string, HostError> pcm = string_field(args, "pcm");
      if (!pcm) return std::unexpected(std::move(pcm.error()));
      return Json(false);
    }
    case SpeechMethod::InterruptAudio:
    case SpeechMethod::FinishAudio:
      return Json(false);
    case SpeechMethod::PendingAudioMs:
      return Json(0);
    case SpeechMethod::Close:
      scene::close_speech_link();
      return Json(nullptr);
  }
  return Json(nullptr);
}

}  // namespace morva::host
