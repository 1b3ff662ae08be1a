#include "morva-webview/backend/webkit_gtk/gtk_thread.h"

#include <gtk/gtk.h>

#include <thread>

namespace morva::webview {

namespace {

struct Started {
  GtkThread* thread = nullptr;
  std::string why;
};

Started start() {
  std::promise<std::string> opened;
  std::future<std::string> outcome = opened.get_future();
  // The thread owns the promise: start() may return while set_value is still finishing.
  std::thread([opened = std::move(opened)]() mutable {
    // Views are laid into the app's X11 window, so GTK must talk to the X server even in another session.
    gdk_set_allowed_backends("x11");
    if (!gtk_init_check(nullptr, nullptr)) {
      opened.set_value("GTK cannot open the display");
      return;
    }
    // The default context is the one GTK and WebKit attach their sources to; only this thread iterates it.
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    opened.set_value("");
    g_main_loop_run(loop);
  }).detach();
  std::string why = outcome.get();
  if (!why.empty()) return {nullptr, std::move(why)};
  static GtkThread thread;
  return {&thread, ""};
}

gboolean run_task(gpointer data) {
  (*static_cast<std::function<void()>*>(data))();
  return G_SOURCE_REMOVE;
}

void delete_task(gpointer data) { delete static_cast<std::function<void()>*>(data); }

}  // namespace

GtkThread* GtkThread::get(std::string* why) {
  static const Started started = start();
  if (started.thread == nullptr && why != nullptr) *why = started.why;
  return started.thread;
}

void GtkThread::post(std::function<void()> task) {
  // An idle source attached to the default context runs on the thread that iterates it: ours, never the caller
  // (g_main_context_invoke would run the task at once on a caller that can take the context).
  GSource* source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(source, run_task, new std::function<void()>(std::move(task)), delete_task);
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

}  // namespace morva::webview
