// The default action of a web form's "submit" event: the form's entries encoded as
// application/x-www-form-urlencoded, the target URL and method resolved, and a top-level submission request
// queued for the page loader, each outcome told by one "[web-form]" line.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "morva-scene/loader/form_submission.h"

namespace morva::scene {

class PageInput;

// Builds the submission of form `form_id` and appends it to `page.pending_form_submissions`; a failure leaves the
// page as it was. Either way one line goes to standard error.
void default_form_submit(PageInput& page, std::string_view form_id);

}  // namespace morva::scene
