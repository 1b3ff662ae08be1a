/*
 * Resolves a form id to a node, builds its submission from the document and the current form
 * states, and appends the result to the page's queue. Each failed step logs its reason and returns
 * before the queue is touched. Nothing is loaded here.
 */
#include "morva-scene/page/input/form_submit_default.h"

#include <string>

#include "morva-base/log.h"
#include "morva-base/progress.h"
#include "morva-scene/page/input/page_input.h"
#include "morva-web/util/numbers.h"

namespace morva::scene {

void default_form_submit(PageInput& page, std::string_view form_id) {
  const std::optional<web::NodeId> node = web::parse_u32(form_id);
  if (!node) {
    base::write_stderr_line("[web-form] default submit ignored: non-numeric form id " + std::string(form_id));
    return;
  }
  if (!page.documents) {
    base::write_stderr_line("[web-form] default submit ignored: no ViewDocument is attached");
    return;
  }
  // The lambda limits both borrows to the building of the request; the result outlives them.
  base::Result<FormSubmissionRequest> request = [&] {
    const auto document = page.documents->document.borrow();
    const auto states = page.documents->form_controls.borrow();
    return build_form_submission(*document, &*states, *node, page.navigation.url);
  }();
  if (!request) {
    base::write_stderr_line("[web-form] default submit ignored: form=" + std::string(form_id) +
                            " reason=" + request.error().message());
    return;
  }
  const bool post = request->method == FormMethod::Post;
  // Logged before the push, because the push moves the request away. A request that is not POST
  // reports 0 body bytes.
  base::progress("web-form", "default submit queued: form=" + std::string(form_id) +
                          " method=" + (post ? "POST" : "GET") + " url=" + request->url +
                          " fields=" + std::to_string(request->field_count) +
                          " body_bytes=" + std::to_string(post && request->body ? request->body->size() : 0));
  page.pending_form_submissions.push_back(std::move(*request));
}

}  // namespace morva::scene
