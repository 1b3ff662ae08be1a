// Submitting a web form to the top-level browsing context: the form's entry list and its
// application/x-www-form-urlencoded encoding (built on the UI thread from the page's document), and the
// form-submission thread that sends it, follows redirects as a browser does after a form post, gathers the
// answer page's sub-resources and hands a `PageLoadResult` back to the runner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "morva-base/channel.h"
#include "morva-base/error.h"
#include "morva-net/http_client.h"
#include "morva-scene/loader/page_loader.h"
#include "morva-web/dom/node_id.h"

namespace morva::web {
class ViewDocument;
class FormControlStates;
}  // namespace morva::web

namespace morva::scene {

enum class FormMethod : std::uint8_t { Get, Post };

struct FormSubmissionRequest {
  std::string url;       // the action URL; for GET it already carries the query
  std::string referrer;  // the submitting page's URL
  std::optional<std::string> body;          // POST only
  std::optional<std::string> content_type;  // POST only
  std::size_t field_count = 0;
  FormMethod method = FormMethod::Get;
};

using FormEntry = std::pair<std::string, std::string>;

// The entries joined with "&", each name "=" value, with the URL Standard's application/x-www-form-urlencoded
// byte serialiser (A-Z a-z 0-9 * - . _ kept, space as "+", every other byte as %XX).
[[nodiscard]] std::string form_urlencoded(const std::vector<FormEntry>& entries);

// The entry list of a form, in tree order: named, enabled inputs (without buttons, images and files; checkboxes
// and radios only when checked), textareas, and each selected option of a select (the first enabled option
// of a single-choice select when none is selected). `states` may be null.
[[nodiscard]] std::vector<FormEntry> form_entry_list(const web::ViewDocument& document,
                                                     const web::FormControlStates* states, web::NodeId form);

// The submission of a form's default action, or the reason it cannot be made ("target node is not a form",
// "unsupported form method put", ...).
[[nodiscard]] base::Result<FormSubmissionRequest> build_form_submission(const web::ViewDocument& document,
                                                                        const web::FormControlStates* states,
                                                                        web::NodeId form, std::string_view page_url);

// The form-submission thread's body: sends exactly one (navigation URL, result) message unless the receiver is
// gone, then wakes the event loop. `client` loads the answer page's sub-resources (and GET submissions).
void submit_form_top_level(const FormSubmissionRequest& request, const std::string& navigation_url,
                           const base::Sender<PageLoadMessage>& sender, std::shared_ptr<const net::HttpClient> client);
// The same result without the channel: what the thread sends. The redirect chain goes through `chain_client`.
[[nodiscard]] PageLoadResult run_form_submission(const FormSubmissionRequest& request, const net::HttpClient& chain_client,
                                                 const net::HttpClient& client);

}  // namespace morva::scene
