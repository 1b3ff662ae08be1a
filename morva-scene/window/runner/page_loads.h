// Starting a page load from the window: which URLs open as web pages, and the worker that loads one and hands its
// result back to the event loop.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "morva-base/channel.h"
#include "morva-scene/loader/form_submission.h"
#include "morva-scene/loader/page_loader.h"
#include "morva-scene/window/runner/window_preferences.h"

namespace morva::scene {

// Starts a page load on a worker that sends its (requested URL, result) message on `results` and then wakes the
// event loop. `initiator` is the URL of the page that asked for the load (empty: the shell or the user): its
// requests pass that page's network guard.
using PageLoadSpawner = std::function<void(const std::string& url, base::Sender<PageLoadMessage> results,
                                           const std::string& initiator)>;

// Loads the page with the page loader (about:blank, files, the HTML cache or HTTP, with the page's style sheets,
// scripts and font rules) on a detached worker.
void spawn_page_load(const std::string& url, base::Sender<PageLoadMessage> results, const std::string& initiator);

// Sends a form's submission on a worker that answers with the (navigation URL, result) message as a page load;
// false when the worker could not be started (nothing is on its way then).
using FormSubmissionSpawner = std::function<bool(const FormSubmissionRequest& request,
                                                 const std::string& navigation_url,
                                                 base::Sender<PageLoadMessage> results)>;

// The form-submission worker, detached, started through `start`. A thread that cannot be started is logged
// ("failed to spawn thread: ...") and the shell stops showing the load.
bool spawn_form_submission(const FormSubmissionRequest& request, const std::string& navigation_url,
                           base::Sender<PageLoadMessage> results, const ThreadStarter& start = start_detached_thread);

}  // namespace morva::scene
