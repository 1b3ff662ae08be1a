/*
 * Tests each enumeration, permission query and capture request against one shared grant check
 * before the wrapped host is asked. A refusal takes the form that suits the operation: a shortened
 * or empty device list, a Denied state, or an error. Passing the check only lets the call through,
 * and the host's own answer or error still stands.
 */
#include "morva-js/media/capability_gate.h"

#include <utility>

namespace morva::js {

MediaCapabilityGate::MediaCapabilityGate(std::unique_ptr<MediaHost> inner, MediaOriginPolicy policy)
    : inner_(std::move(inner)), policy_(std::move(policy)) {}

bool MediaCapabilityGate::is_granted(CaptureKind kind) const {
  // Two absent origins must not count as a match, so presence is tested before the values are
  // compared.
  if (!policy_.document_origin || !policy_.granted_origin) return false;
  if (*policy_.document_origin != *policy_.granted_origin) return false;
  return kind == CaptureKind::Camera ? policy_.camera_granted : policy_.microphone_granted;
}

MediaResult<std::vector<MediaDeviceInfo>> MediaCapabilityGate::enumerate_devices() const {
  const bool camera = is_granted(CaptureKind::Camera);
  const bool microphone = is_granted(CaptureKind::Microphone);
  // With neither grant the result is an empty list, not an error, and the host is never queried.
  if (!camera && !microphone) return std::vector<MediaDeviceInfo>{};
  auto devices = inner_->enumerate_devices();
  if (!devices) return devices;
  // Audio outputs never stay: a page learns of no device it was not granted.
  std::erase_if(*devices, [&](const MediaDeviceInfo& device) {
    switch (device.kind) {
      case MediaDeviceKind::AudioInput: return !microphone;
      case MediaDeviceKind::VideoInput: return !camera;
      case MediaDeviceKind::AudioOutput: return true;
    }
    // Reached only by a kind outside the enumerators, which is dropped too.
    return true;
  });
  return devices;
}

MediaResult<PermissionState> MediaCapabilityGate::permission_state(CaptureKind kind) const {
  if (!is_granted(kind)) return PermissionState::Denied;
  return inner_->permission_state(kind);
}

MediaResult<MediaStreamDescriptor> MediaCapabilityGate::get_user_media(MediaRequest request) {
  if (!request.audio && !request.video) {
    return media_error(MediaHostErrorKind::Type, "at least one of audio or video must be requested");
  }
  // Nothing is narrowed to what is granted: audio plus video with only the microphone grant fails
  // here, before the host starts anything.
  if (request.video && !is_granted(CaptureKind::Camera)) {
    return media_error(MediaHostErrorKind::NotAllowed,
                       "document origin is not granted " + std::string(kCameraCapability));
  }
  if (request.audio && !is_granted(CaptureKind::Microphone)) {
    return media_error(MediaHostErrorKind::NotAllowed,
                       "document origin is not granted " + std::string(kMicrophoneCapability));
  }
  return inner_->get_user_media(request);
}

}  // namespace morva::js
