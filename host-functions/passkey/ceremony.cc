/*
 * Runs passkey ceremonies on a worker thread and hands each outcome to the polling page through
 * one locked slot shared by the whole process. A begin claims the slot as Running and starts the
 * thread; the thread turns it to Finished; a poll by the same page moves the outcome out and
 * leaves it Idle. Where the device has no authenticator, a second platform class refuses every
 * begin and touches no slot.
 */
#include "host-functions/passkey/ceremony.h"

#include <nlohmann/json.hpp>

#include "host-functions/auth/auth_host.h"
#include "morva-base/base64url.h"
#include "morva-base/json/text.h"
#include "morva-base/locked.h"
#include "platform/passkey/passkey_authenticator.h"

namespace morva::host {

namespace {

using base::json::Json;

// Names the operation in failures of claiming the slot or starting the thread, which create and
// get share.
constexpr std::string_view kSlotOperation = "host.passkey.windows";

struct Idle {};
struct Running {};
// Holds failures as well as credentials, so an error met on the worker thread still reaches the
// page through poll.
struct Finished {
  std::expected<PasskeyOutcome, HostError> outcome;
};

// The page is kept only as an address to compare with. It is null while no ceremony has claimed
// the slot.
struct CeremonySlot {
  std::variant<Idle, Running, Finished> state;
  PasskeyPage page = nullptr;
};

// A function-local static, so it is built once, on first use, even when threads race for it. Every
// access goes through the lock.
base::Locked<CeremonySlot>& passkey_ceremony_slot() {
  static base::Locked<CeremonySlot> slot;
  return slot;
}

// Changes the state but not the page, so the outcome stays with whoever reserved the slot. Called
// from the worker thread, and from begin when no thread could be started.
void store_passkey_outcome(std::expected<PasskeyOutcome, HostError> outcome) {
  passkey_ceremony_slot().with([&](CeremonySlot& slot) { slot.state = Finished{std::move(outcome)}; });
}

// Claims the slot for `page`: refused while a ceremony runs; an outcome nobody collected is dropped.
std::expected<void, HostError> reserve_passkey_slot(PasskeyPage page) {
  // The test and the claim happen under one lock; apart, two pages could both find the slot free
  // and both start a ceremony.
  return passkey_ceremony_slot().with([&](CeremonySlot& slot) -> std::expected<void, HostError> {
    if (std::holds_alternative<Running>(slot.state)) {
      return std::unexpected(HostError::operation_failed(kSlotOperation, "a passkey ceremony is already in front of the user"));
    }
    slot = CeremonySlot{Running{}, page};
    return {};
  });
}

// Takes the text that parse_user_verification has already reduced to three values, so the last
// line stands for "preferred".
platform::UserVerification user_verification_requirement(std::string_view text) {
  if (text == "required") return platform::UserVerification::Required;
  if (text == "discouraged") return platform::UserVerification::Discouraged;
  return platform::UserVerification::Preferred;
}

HostError ceremony_failure(std::string_view operation, const base::Error& error) {
  return HostError::operation_failed(operation, "the passkey ceremony failed (" + error.one_line() + ")");
}

std::expected<PasskeyOutcome, HostError> run_create(platform::PasskeyAuthenticator& authenticator,
                                                    const PasskeyCreateRequest& request) {
  platform::MakeCredentialRequest made;
  made.rp_id = request.rp_id;
  made.rp_name = request.rp_name;
  made.user_id = request.user_id;
  made.user_name = request.user_name;
  made.user_display_name = request.user_display_name;
  // The authenticator's answer is bound to exactly these bytes, so the same buffer is moved into
  // the result below. Building the JSON a second time would risk a difference that makes the
  // relying party refuse the credential.
  made.client_data_json = build_client_data_json("webauthn.create", request.challenge, request.origin);
  made.exclude_credentials = request.exclude_credentials;
  made.user_verification = user_verification_requirement(request.user_verification);
  made.timeout_ms = request.timeout_ms;
  base::Result<platform::MadeCredential> credential = authenticator.make_credential(made);
  if (!credential) return std::unexpected(ceremony_failure("host.passkey.create", credential.error()));
  // Whatever authenticator answered, the credential is the platform's own.
  return CreatedCredential{std::move(credential->credential_id), std::move(made.client_data_json),
                           std::move(credential->attestation_object), {"internal"}};
}

std::expected<PasskeyOutcome, HostError> run_get(platform::PasskeyAuthenticator& authenticator,
                                                 const PasskeyGetRequest& request) {
  platform::GetAssertionRequest asked;
  asked.rp_id = request.rp_id;
  // The type differs from the one in run_create, so a relying party can tell a sign-in from a
  // registration. These bytes, too, are returned unchanged with the signature.
  asked.client_data_json = build_client_data_json("webauthn.get", request.challenge, request.origin);
  asked.allow_credentials = request.allow_credentials;
  asked.user_verification = user_verification_requirement(request.user_verification);
  asked.timeout_ms = request.timeout_ms;
  base::Result<platform::Assertion> assertion = authenticator.get_assertion(asked);
  if (!assertion) return std::unexpected(ceremony_failure("host.passkey.get", assertion.error()));
  PasskeyAssertion out{std::move(assertion->credential_id), std::move(asked.client_data_json),
                       std::move(assertion->authenticator_data), std::move(assertion->signature), std::nullopt};
  // An authenticator may give no user handle. Empty bytes become an absent value, which the page
  // sees as null and not as an empty string.
  if (!assertion->user_handle.empty()) out.user_handle = std::move(assertion->user_handle);
  return out;
}

class AuthenticatorPasskeyPlatform final : public PasskeyPlatform {
 public:
  explicit AuthenticatorPasskeyPlatform(std::shared_ptr<platform::PasskeyAuthenticator> authenticator)
      : authenticator_(std::move(authenticator)) {}

  bool is_available() override { return authenticator_->is_available(); }

  std::expected<void, HostError> begin_create(PasskeyPage page, PasskeyCreateRequest request) override {
    // The closure holds its own share of the authenticator and owns the request, so the worker can
    // go on after the caller has returned or this platform object is gone.
    return begin(page, "passkey-create", [authenticator = authenticator_, request = std::move(request)] {
      return run_create(*authenticator, request);
    });
  }

  std::expected<void, HostError> begin_get(PasskeyPage page, PasskeyGetRequest request) override {
    return begin(page, "passkey-get", [authenticator = authenticator_, request = std::move(request)] {
      return run_get(*authenticator, request);
    });
  }

  std::expected<std::optional<PasskeyOutcome>, HostError> poll(PasskeyPage page) override {
    return passkey_ceremony_slot().with(
        [&](CeremonySlot& slot) -> std::expected<std::optional<PasskeyOutcome>, HostError> {
          // Another page's finished outcome is left in place for its owner; the asking page just
          // sees nothing.
          auto* finished = std::get_if<Finished>(&slot.state);
          if (!finished || slot.page != page) return std::nullopt;
          // Moved out before the slot is reset, because the reset destroys the Finished value that
          // `finished` points to. The reset is also what makes the outcome collectable only once,
          // failures included.
          std::expected<PasskeyOutcome, HostError> outcome = std::move(finished->outcome);
          slot = CeremonySlot{};
          if (!outcome) return std::unexpected(std::move(outcome.error()));
          return std::move(*outcome);
        });
  }

 private:
  // Shared by create and get: `ceremony` is a callable that returns the outcome. Success here
  // means only that the thread was started; how the ceremony ended comes from poll.
  template <class Ceremony>
  std::expected<void, HostError> begin(PasskeyPage page, const char* thread_name, Ceremony ceremony) {
    // Reserved before the thread starts. The other way round, a quick worker could store its
    // outcome first and have it overwritten by Running, which nothing would then end.
    MORVA_TRY(reserve_passkey_slot(page));
    auto started = start_auth_thread(thread_name, [ceremony = std::move(ceremony)] { store_passkey_outcome(ceremony()); });
    if (!started) {
      HostError failure = HostError::operation_failed(kSlotOperation, "could not start the passkey ceremony: " + started.error());
      // Takes the slot out of Running, since no thread will do it and every later begin would be
      // refused. The caller gets the same failure at once.
      store_passkey_outcome(std::unexpected(failure));
      return std::unexpected(std::move(failure));
    }
    return {};
  }

  std::shared_ptr<platform::PasskeyAuthenticator> authenticator_;
};

class UnsupportedPasskeyPlatform final : public PasskeyPlatform {
 public:
  bool is_available() override { return false; }
  std::expected<void, HostError> begin_create(PasskeyPage, PasskeyCreateRequest) override {
    return std::unexpected(HostError::UnsupportedPlatform{"host.passkey.create"});
  }
  std::expected<void, HostError> begin_get(PasskeyPage, PasskeyGetRequest) override {
    return std::unexpected(HostError::UnsupportedPlatform{"host.passkey.get"});
  }
  // No begin can succeed here, so there is never an outcome to wait for and polling is not an
  // error.
  std::expected<std::optional<PasskeyOutcome>, HostError> poll(PasskeyPage) override { return std::nullopt; }
};

}  // namespace

std::shared_ptr<PasskeyPlatform> authenticator_passkey_platform(
    std::shared_ptr<platform::PasskeyAuthenticator> authenticator) {
  return std::make_shared<AuthenticatorPasskeyPlatform>(std::move(authenticator));
}

std::shared_ptr<PasskeyPlatform> unsupported_passkey_platform() { return std::make_shared<UnsupportedPasskeyPlatform>(); }

std::shared_ptr<PasskeyPlatform> open_passkey_platform() {
  // A null authenticator means the device offers none; callers still get a usable platform object
  // and need no null check.
  if (std::shared_ptr<platform::PasskeyAuthenticator> authenticator = platform::open_passkey_authenticator()) {
    return authenticator_passkey_platform(std::move(authenticator));
  }
  return unsupported_passkey_platform();
}

// The challenge is encoded again from its decoded bytes: 01 02 03 becomes "AQID".
PasskeyBytes build_client_data_json(std::string_view type, const PasskeyBytes& challenge, std::string_view origin) {
  Json data = Json::object();
  data["type"] = std::string(type);
  data["challenge"] = base::encode_base64url(challenge);
  data["origin"] = std::string(origin);
  data["crossOrigin"] = false;
  const std::string text = base::json::to_text(data);
  return PasskeyBytes(text.begin(), text.end());
}

// Does not stop a worker that is already running; its outcome would still be stored afterwards.
void reset_passkey_slot_for_testing() { passkey_ceremony_slot().replace(CeremonySlot{}); }

}  // namespace morva::host
