// The capability gate over a recording host, the page's media policy from manifests and registries on disk, and
// the factory slot.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "morva-base/testing/scoped_env.h"
#include "morva-base/testing/temp_dir.h"
#include "morva-base/url.h"
#include "morva-js/media/capability_gate.h"
#include "morva-js/media/media_host_factory.h"
#include "morva-js/media/media_policy.h"
#include "morva-js/tests/null_media_host.h"

namespace morva::js {
namespace {

using base::testing::ScopedEnv;
using base::testing::TempDir;

// Answers like a platform host with one default device of each kind, and records what reached it.
class RecordingHost final : public testing::NullMediaHost {
 public:
  // The gate takes its host by unique_ptr, so a test cannot look into the host afterwards. The
  // counts therefore live in this shared record, of which the test keeps its own pointer.
  struct Calls {
    int enumerate = 0;
    int permission = 0;
    std::vector<MediaRequest> requests;
  };
  explicit RecordingHost(std::shared_ptr<Calls> calls) : calls_(std::move(calls)) {}

  // The method is const but can still count, since only the pointer is const here and not the
  // record behind it. One device of each kind is returned so that a test can see which ones the
  // gate lets through.
  MediaResult<std::vector<MediaDeviceInfo>> enumerate_devices() const override {
    ++calls_->enumerate;
    return std::vector<MediaDeviceInfo>{
        {"default-microphone", "linux-default", "Default Microphone", MediaDeviceKind::AudioInput},
        {"default-audio-output", "linux-default", "Default Audio Output", MediaDeviceKind::AudioOutput},
        {"default-camera", "linux-camera", "Default Camera", MediaDeviceKind::VideoInput}};
  }
  // The answer is Granted for either kind, so a Denied seen by a test comes from the gate, and the
  // counter tells whether the question got this far.
  MediaResult<PermissionState> permission_state(CaptureKind) const override {
    ++calls_->permission;
    return PermissionState::Granted;
  }
  MediaResult<MediaStreamDescriptor> get_user_media(MediaRequest request) override {
    calls_->requests.push_back(request);
    return MediaStreamDescriptor{"stream-1", {}};
  }

 private:
  std::shared_ptr<Calls> calls_;
};

// `calls` must stay declared before `gate`: members are initialized in declaration order, and the
// constructor hands `calls` to the host while it builds the gate. Swapped, the host would be given
// a pointer that is not yet constructed.
struct Gated {
  std::shared_ptr<RecordingHost::Calls> calls = std::make_shared<RecordingHost::Calls>();
  std::unique_ptr<MediaCapabilityGate> gate;
  explicit Gated(MediaOriginPolicy policy)
      : gate(std::make_unique<MediaCapabilityGate>(std::make_unique<RecordingHost>(calls), std::move(policy))) {}
};

// The text names the capability that was refused, which lets a test tell whether the camera or the
// microphone check stopped a request for both.
const MediaHostError kCameraRefused{MediaHostErrorKind::NotAllowed,
                                    "document origin is not granted media.camera.capture"};
const MediaHostError kMicrophoneRefused{MediaHostErrorKind::NotAllowed,
                                        "document origin is not granted media.microphone.capture"};

// Reduces the gate's list to ids in the order given, so a comparison with a vector checks the
// selection and the order at once.
std::vector<std::string> device_ids(const MediaCapabilityGate& gate) {
  auto devices = gate.enumerate_devices();
  EXPECT_TRUE(devices.has_value());
  std::vector<std::string> ids;
  for (const auto& device : *devices) ids.push_back(device.device_id);
  return ids;
}

// Both flags are on and a granted origin is set, so the absent document origin alone explains the
// refusals. Enumerating is not an error in that state: it succeeds with an empty list.
TEST(MediaCapabilityGate, WithoutADocumentOriginNothingIsGrantedAndTheHostIsNotAsked) {
  Gated g({.document_origin = std::nullopt, .granted_origin = "https://a.test", .camera_granted = true,
           .microphone_granted = true});
  EXPECT_TRUE(device_ids(*g.gate).empty());
  EXPECT_EQ(g.gate->permission_state(CaptureKind::Camera), PermissionState::Denied);
  EXPECT_EQ(g.gate->permission_state(CaptureKind::Microphone), PermissionState::Denied);
  EXPECT_EQ(g.gate->get_user_media({.video = true}).error(), kCameraRefused);
  EXPECT_EQ(g.calls->enumerate, 0);
  EXPECT_EQ(g.calls->permission, 0);
  EXPECT_TRUE(g.calls->requests.empty());
}

TEST(MediaCapabilityGate, OriginsAreComparedAsTexts) {
  struct Case {
    std::optional<std::string> document, granted;
    bool granted_result;
  };
  const Case cases[] = {
      {"https://a.test", "https://a.test", true},
      {"https://a.test", "https://a.test:443", false},
      {"https://a.test", "https://A.test", false},
      {"https://a.test", std::nullopt, false},
  };
  for (const Case& c : cases) {
    Gated g({.document_origin = c.document, .granted_origin = c.granted, .camera_granted = true,
             .microphone_granted = true});
    EXPECT_EQ(g.gate->is_granted(CaptureKind::Camera), c.granted_result) << c.granted.value_or("(none)");
    EXPECT_EQ(g.gate->is_granted(CaptureKind::Microphone), c.granted_result);
  }
}

TEST(MediaCapabilityGate, OnlyTheMicrophoneGranted) {
  Gated g({.document_origin = "file:/apps/a", .granted_origin = "file:/apps/a", .microphone_granted = true});
  // The camera and the audio output are dropped; the microphone is the inner host's answer.
  EXPECT_EQ(device_ids(*g.gate), std::vector<std::string>{"default-microphone"});
  EXPECT_EQ(g.gate->permission_state(CaptureKind::Camera), PermissionState::Denied);
  EXPECT_EQ(g.gate->permission_state(CaptureKind::Microphone), PermissionState::Granted);
  // Two questions were asked but one was counted: the gate answered Denied for the camera by
  // itself and passed on the microphone's question.
  EXPECT_EQ(g.calls->permission, 1);
  // Video is tested first, so asking for both names the camera.
  EXPECT_EQ(g.gate->get_user_media({.audio = true, .video = true}).error(), kCameraRefused);
  EXPECT_TRUE(g.gate->get_user_media({.audio = true}).has_value());
  // The one recorded request is the audio one. Asking for both was refused as a whole and not cut
  // down to its granted half.
  ASSERT_EQ(g.calls->requests.size(), 1u);
}

// Here the camera check passes and the microphone check refuses, so the error names the
// microphone. The audio output is missing from the list again, as it was with the microphone
// alone: neither grant by itself reveals it.
TEST(MediaCapabilityGate, OnlyTheCameraGrantedRefusesAudio) {
  Gated g({.document_origin = "file:/apps/a", .granted_origin = "file:/apps/a", .camera_granted = true});
  EXPECT_EQ(device_ids(*g.gate), std::vector<std::string>{"default-camera"});
  EXPECT_EQ(g.gate->get_user_media({.audio = true, .video = true}).error(), kMicrophoneRefused);
}

// With everything granted, the refusal can only come from the request being empty. The kind of
// error matters to scripts, which get a TypeError here and not a permission error.
TEST(MediaCapabilityGate, ARequestForNeitherKindIsATypeErrorEvenWhenEverythingIsGranted) {
  Gated g({.document_origin = "file:/a", .granted_origin = "file:/a", .camera_granted = true,
           .microphone_granted = true});
  auto refused = g.gate->get_user_media({});
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().display(), "TypeError: at least one of audio or video must be requested");
  // A granted request reaches the host unchanged, facing mode included.
  const MediaRequest request{.audio = true, .video = true, .facing_mode = FacingMode::User};
  ASSERT_TRUE(g.gate->get_user_media(request).has_value());
  ASSERT_EQ(g.calls->requests.size(), 1u);
  EXPECT_EQ(g.calls->requests[0], request);
  EXPECT_EQ(request.to_word(), 0x010101u);
  // The word holds one byte per field: audio lowest, then video, then the facing mode. In 0xff0100
  // the audio byte is 0, the video byte is 1, and 0xff is no known facing mode, so it reads as
  // none instead of failing.
  EXPECT_EQ(MediaRequest::from_word(0xff0100u), (MediaRequest{.video = true}));
}

// The name alone does not tell a request that still waits from one that was refused;
// `pending_permission()` does, and it is false for a plain NotAllowed.
TEST(MediaHostError, ThePendingPermissionKindIsShownAsNotAllowed) {
  const MediaHostError pending{MediaHostErrorKind::PermissionPending, "waiting"};
  EXPECT_EQ(pending.name(), "NotAllowedError");
  EXPECT_TRUE(pending.pending_permission());
  EXPECT_FALSE((MediaHostError{MediaHostErrorKind::NotAllowed, "no"}.pending_permission()));
  EXPECT_EQ(media_error_name(MediaHostErrorKind::Overconstrained), "OverconstrainedError");
}

// ---- Policy ----

class MediaPolicy : public ::testing::Test {
 protected:
  // Settings of the developer's machine must not leak in.
  ScopedEnv env_{{kMediaCaptureConsentVar, std::nullopt},
                 {"MORVA_ZUNO_DEV_URL", std::nullopt},
                 {"MORVA_ZUNO_DEV_MANIFEST", std::nullopt}};
  // GoogleTest builds a new fixture object for each test, so the files one test writes are not
  // seen by the next.
  TempDir dir_;

  // An app folder "app" with a page "app/web/index.html"; returns the page URL.
  std::string page(const std::string& manifest, const std::optional<std::string>& registry = std::nullopt) {
    // The manifest goes one folder above the page, so finding it means climbing from `app/web` to
    // `app`. Repeated calls in a test overwrite these files, but a call without a registry leaves
    // an earlier registry in place.
    dir_.write("app/web/index.html", "<p>");
    dir_.write("app/zuno-package.json", manifest);
    if (registry) dir_.write("app/registry.json", *registry);
    return base::Url::from_file_path((dir_.path() / "app/web/index.html").string())->href();
  }
  // The origin of a file page is the page's own folder, not the folder where the manifest was
  // found, and is written with a bare `file:` before the path.
  std::string folder_origin() const { return "file:" + (dir_.path() / "app/web").string(); }
};

// The 7 between the names checks that an entry which is not a string is skipped and does not spoil
// the rest: with consent, both capabilities are still granted from this list.
constexpr const char* kBothCapabilities =
    R"({"capabilities": ["media.camera.capture", 7, "media.microphone.capture"]})";

// Declaring a capability is not consent. The granted origin is filled in all the same, so a
// matching origin says nothing by itself and the flags have to be read too.
TEST_F(MediaPolicy, AManifestAloneGrantsNoCapture) {
  const MediaOriginPolicy policy = media_origin_policy(page(kBothCapabilities));
  EXPECT_EQ(policy.document_origin, folder_origin());
  EXPECT_EQ(policy.granted_origin, folder_origin());
  EXPECT_FALSE(policy.camera_granted);
  EXPECT_FALSE(policy.microphone_granted);
}

// The result is what the manifest declares and the consent allows: the microphone stays off
// because this manifest does not list it. The value must be `grant`; with `yes` the camera is
// refused although the manifest declares it.
TEST_F(MediaPolicy, TheDevelopersStandingConsentGrantsWhatTheManifestDeclares) {
  ScopedEnv consent{{kMediaCaptureConsentVar, "grant"}};
  const MediaOriginPolicy policy = media_origin_policy(page(R"({"capabilities": ["media.camera.capture"]})"));
  EXPECT_TRUE(policy.camera_granted);
  EXPECT_FALSE(policy.microphone_granted);
  ScopedEnv other{{kMediaCaptureConsentVar, "yes"}};
  EXPECT_FALSE(media_origin_policy(page(kBothCapabilities)).camera_granted);
}

TEST_F(MediaPolicy, TheConsentRegistryDecides) {
  struct Case {
    const char* registry;
    bool camera, microphone;
  };
  // The manifest declares both kinds in each case, so the registry alone makes the difference.
  // Text that is not JSON counts as a registry that allows nothing, and the unrelated `host.fs`
  // does no harm.
  const Case cases[] = {
      {R"({"capabilities": ["media.camera.capture"]})", true, false},
      {R"({"capabilities": []})", false, false},
      {"not json", false, false},
      {R"({"capabilities": ["media.camera.capture", "media.microphone.capture", "host.fs"]})", true, true},
  };
  // The standing consent does not widen what a registry allows.
  ScopedEnv consent{{kMediaCaptureConsentVar, "grant"}};
  // The URL is the same in each round while the files change, so the policy has to be read from
  // disk anew on each call.
  for (const Case& c : cases) {
    const MediaOriginPolicy policy = media_origin_policy(page(kBothCapabilities, c.registry));
    EXPECT_EQ(policy.camera_granted, c.camera) << c.registry;
    EXPECT_EQ(policy.microphone_granted, c.microphone) << c.registry;
  }
}

// A folder in the registry's place exists but cannot be read as a file. It must not be taken for a
// missing registry, because then the standing consent would apply and grant the camera.
TEST_F(MediaPolicy, ARegistryThatCannotBeReadFailsClosed) {
  ScopedEnv consent{{kMediaCaptureConsentVar, "grant"}};
  const std::string url = page(kBothCapabilities);
  dir_.mkdir("app/registry.json");
  EXPECT_FALSE(media_origin_policy(url).camera_granted);
}

// The page's manifest declares nothing, yet the camera is granted, so the set passed in takes the
// place of the manifest's declarations. When no registry was found, that set counts only together
// with the standing consent.
TEST_F(MediaPolicy, GrantsDecidedElsewhereCountWithARegistryOrStandingConsent) {
  const std::string url = page("{}");
  const std::set<std::string, std::less<>> granted{"media.camera.capture"};
  MediaOriginPolicy policy = media_origin_policy_from_grants(url, granted, /*registry_found=*/true);
  EXPECT_EQ(policy.granted_origin, folder_origin());
  EXPECT_TRUE(policy.camera_granted);
  EXPECT_FALSE(policy.microphone_granted);
  EXPECT_FALSE(media_origin_policy_from_grants(url, granted, /*registry_found=*/false).camera_granted);
  ScopedEnv consent{{kMediaCaptureConsentVar, "grant"}};
  EXPECT_TRUE(media_origin_policy_from_grants(url, granted, /*registry_found=*/false).camera_granted);
  // Even a found registry gives a network page no granted origin.
  EXPECT_EQ(media_origin_policy_from_grants("https://a.test/", granted, true).granted_origin, std::nullopt);
}

// Manifests are not merged: the parent declares both kinds, but the nearer one lists the
// microphone alone and decides.
TEST_F(MediaPolicy, ThePageFoldersManifestWinsAndABrokenParentManifestFailsClosed) {
  ScopedEnv consent{{kMediaCaptureConsentVar, "grant"}};
  const std::string url = page(kBothCapabilities);
  dir_.write("app/web/zuno-package.json", R"({"capabilities": ["media.microphone.capture"]})");
  MediaOriginPolicy policy = media_origin_policy(url);
  EXPECT_FALSE(policy.camera_granted);
  EXPECT_TRUE(policy.microphone_granted);

  // The nearer manifest is still valid and still lists the microphone. Losing it shows that the
  // parent is read as well, and that a broken one voids the grants.
  dir_.write("app/zuno-package.json", "{broken");
  policy = media_origin_policy(url);
  EXPECT_FALSE(policy.camera_granted);
  EXPECT_FALSE(policy.microphone_granted);
}

// Consent is on, so the missing granted origin is what refuses capture. The document origin is
// still worked out, without the default port 443 but with 8080 kept.
TEST_F(MediaPolicy, NetworkPagesHaveNoGrantedOrigin) {
  ScopedEnv consent{{kMediaCaptureConsentVar, "grant"}};
  const MediaOriginPolicy https = media_origin_policy("https://a.test:443/app/");
  EXPECT_EQ(https.document_origin, "https://a.test");
  EXPECT_EQ(https.granted_origin, std::nullopt);
  EXPECT_FALSE(https.camera_granted);
  const MediaOriginPolicy loopback = media_origin_policy("http://127.0.0.1:8080/");
  EXPECT_EQ(loopback.document_origin, "http://127.0.0.1:8080");
  EXPECT_EQ(loopback.granted_origin, std::nullopt);
}

TEST_F(MediaPolicy, ADevelopmentPageUsesTheSessionManifest) {
  const auto manifest = dir_.write("dev/zuno-package.json", kBothCapabilities);
  ScopedEnv dev{{"MORVA_ZUNO_DEV_URL", "http://localhost:5173/"}, {"MORVA_ZUNO_DEV_MANIFEST", manifest.string()}};
  // The development page is matched by origin, not by its whole URL: `/index.html` belongs to the
  // server set as `/`. The session manifest still needs the standing consent, like one beside the
  // page.
  EXPECT_FALSE(media_origin_policy("http://localhost:5173/index.html").camera_granted);

  ScopedEnv consent{{kMediaCaptureConsentVar, "grant"}};
  const MediaOriginPolicy policy = media_origin_policy("http://localhost:5173/index.html");
  EXPECT_EQ(policy.document_origin, "http://localhost:5173");
  EXPECT_EQ(policy.granted_origin, "http://localhost:5173");
  EXPECT_TRUE(policy.camera_granted);
  EXPECT_TRUE(policy.microphone_granted);
  // Another loopback port is not the development server.
  const MediaOriginPolicy other = media_origin_policy("http://localhost:5174/index.html");
  EXPECT_EQ(other.granted_origin, std::nullopt);
  EXPECT_FALSE(other.camera_granted);
}

TEST(MediaPageHostOrigin, BySchemes) {
  struct Case {
    const char* url;
    std::optional<std::string> origin;
  };
  // Default ports are dropped and others kept. Plain http has an origin here for the loopback
  // addresses but not for `example.com`. Asset and file URLs lose their last path segment, so
  // `app/shop/index.html` gives `app/shop`, and an asset URL without a path ends in a slash.
  const Case cases[] = {
      {"https://a.test:443/x", "https://a.test"},
      {"https://a.test:8443/x", "https://a.test:8443"},
      {"http://127.0.0.1:8080/a", "http://127.0.0.1:8080"},
      {"http://[::1]/a", "http://[::1]"},
      {"http://example.com/a", std::nullopt},
      {"zuno-asset://app/shop/index.html", "zuno-asset://app/shop"},
      {"zuno-asset://app", "zuno-asset://app/"},
      {"file:///srv/apps/a/index.html", "file:/srv/apps/a"},
      {"ftp://a.test/", std::nullopt},
      {"not a url", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(page_host_origin(c.url), c.origin) << c.url;
}

// ---- Factory slot ----

class RecordingFactory final : public MediaHostFactory {
 public:
  // The hosts this factory makes share one record, which the test can still read after a host has
  // gone to the page.
  std::shared_ptr<RecordingHost::Calls> calls = std::make_shared<RecordingHost::Calls>();
  std::unique_ptr<MediaHost> create_media_host(MediaHostConfig) const override {
    return std::make_unique<RecordingHost>(calls);
  }
};

TEST(MediaHostFactorySlot, APageHostIsGatedWithItsPolicy) {
  // The slot is shared by the whole process, so this expects that no earlier test left a factory
  // installed.
  EXPECT_FALSE(create_page_media_host({}, {}).has_value());
  auto factory = std::make_shared<RecordingFactory>();
  install_media_host_factory(factory);
  auto host = create_page_media_host({.document_origin = "file:/a", .granted_origin = "file:/a",
                                      .microphone_granted = true},
                                     {});
  // The slot is emptied before the ASSERT below, which returns from the test at once when it fails
  // and would otherwise leave the factory in place for later tests. The host already made keeps
  // working.
  install_media_host_factory(nullptr);
  ASSERT_TRUE(host.has_value());
  auto borrowed = host->borrow_mut();
  // The factory returned a bare host that grants everything, so this refusal shows that the gate
  // was put around it on the way out.
  EXPECT_EQ((*borrowed)->get_user_media({.video = true}).error(), kCameraRefused);
  EXPECT_TRUE((*borrowed)->get_user_media({.audio = true}).has_value());
  EXPECT_EQ(factory->calls->requests.size(), 1u);
}

}  // namespace
}  // namespace morva::js
