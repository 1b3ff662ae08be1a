#include "morva-webview/backend/webkit_gtk/webkit_gtk_view.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <gtk/gtkx.h>
#include <webkit2/webkit2.h>

#include <string>

#include "morva-webview/backend/webkit_gtk/gtk_thread.h"

namespace morva::webview {

namespace {

// The name pages post their results under: window.webkit.messageHandlers.morva.postMessage(value).
constexpr const char* kResultHandler = "morva";

scene::WebViewError no_view() { return {scene::WebViewError::Kind::NotSupported, kNoSystemWebView}; }

// The view's GTK side, owned by the GTK thread and touched only there.
struct GtkSide {
  const WebViewHost* host = nullptr;
  GtkWidget* plug = nullptr;
  WebKitWebView* web = nullptr;
  Display* display = nullptr;
  Window window = 0;
  scene::DeviceRect bounds;
  bool visible = false;
  // Whether the plug has been told it is the active window with the keyboard focus.
  bool active = false;
};

std::string text_or_empty(const char* text) { return text ? text : ""; }

void on_load_changed(WebKitWebView* web, WebKitLoadEvent event, gpointer data) {
  if (event != WEBKIT_LOAD_FINISHED) return;
  const auto* side = static_cast<GtkSide*>(data);
  side->host->loaded(text_or_empty(webkit_web_view_get_uri(web)), text_or_empty(webkit_web_view_get_title(web)));
}

gboolean on_load_failed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer data) {
  // A load replaced by the next one is cancelled, not failed.
  if (g_error_matches(error, WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_CANCELLED)) return FALSE;
  const auto* side = static_cast<GtkSide*>(data);
  side->host->navigation_failed(text_or_empty(uri),
                                scene::WebViewError{scene::WebViewError::Kind::Navigation, error->message});
  return FALSE;
}

void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* message, gpointer data) {
  const auto* side = static_cast<GtkSide*>(data);
  JSCValue* value = webkit_javascript_result_get_js_value(message);
  // Whatever the page posted, as one JSON text; a value with no JSON form (a function, say) is dropped.
  if (gchar* json = jsc_value_to_json(value, 0)) {
    side->host->result(json);
    g_free(json);
  }
}

// XEmbed's messages from the embedder (freedesktop.org XEmbed protocol, version 0).
enum class XEmbedMessage : long { WindowActivate = 1, WindowDeactivate = 2, KeyboardFocusIn = 4, KeyboardFocusOut = 5 };
constexpr long kXEmbedFocusCurrent = 0;

void send_xembed(const GtkSide& side, XEmbedMessage message) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = side.window;
  event.xclient.message_type = XInternAtom(side.display, "_XEMBED", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = CurrentTime;
  event.xclient.data.l[1] = static_cast<long>(message);
  event.xclient.data.l[2] = kXEmbedFocusCurrent;
  XSendEvent(side.display, side.window, False, NoEventMask, &event);
}

// A shown view is the active window with the focus as far as GTK knows, so the page takes the keys the X server
// sends it (while the pointer is over it); a hidden one is not.
void apply_activation(GtkSide& side, bool active) {
  if (side.active == active) return;
  side.active = active;
  if (active) {
    send_xembed(side, XEmbedMessage::WindowActivate);
    send_xembed(side, XEmbedMessage::KeyboardFocusIn);
  } else {
    send_xembed(side, XEmbedMessage::KeyboardFocusOut);
    send_xembed(side, XEmbedMessage::WindowDeactivate);
  }
}

// The plug's place and visibility, applied to its X window: the embedder's part of the XEmbed protocol.
void apply_geometry(GtkSide& side) {
  if (side.window == 0) return;
  const int width = side.bounds.right - side.bounds.left;
  const int height = side.bounds.bottom - side.bounds.top;
  GdkDisplay* display = gtk_widget_get_display(side.plug);
  gdk_x11_display_error_trap_push(display);
  if (width > 0 && height > 0) {
    XMoveResizeWindow(side.display, side.window, side.bounds.left, side.bounds.top, static_cast<unsigned>(width),
                      static_cast<unsigned>(height));
  }
  const bool shown = side.visible && width > 0 && height > 0;
  if (shown) {
    XMapRaised(side.display, side.window);
  } else {
    XUnmapWindow(side.display, side.window);
  }
  apply_activation(side, shown);
  XFlush(side.display);
  gdk_x11_display_error_trap_pop_ignored(display);
}

bool window_exists(Window window) {
  GdkDisplay* display = gdk_display_get_default();
  XWindowAttributes attributes;
  gdk_x11_display_error_trap_push(display);
  const Status found = XGetWindowAttributes(gdk_x11_display_get_xdisplay(display), window, &attributes);
  return gdk_x11_display_error_trap_pop(display) == 0 && found != 0;
}

// The views' one web context, made here and never released. WebKit's default context is released by a handler
// that runs as the process exits, on the thread that ends it, and WebKit stops the process when that is not the
// thread it runs on (ours).
WebKitWebContext* web_context() {
  static WebKitWebContext* const context = webkit_web_context_new();
  return context;
}

GtkSide* make_gtk_side(const WebViewHost* host, Window parent) {
  if (!window_exists(parent)) return nullptr;
  auto* side = new GtkSide{.host = host};
  side->plug = gtk_plug_new(parent);
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler(content, kResultHandler);
  g_signal_connect(content, (std::string("script-message-received::") + kResultHandler).c_str(),
                   G_CALLBACK(on_script_message), side);
  side->web = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", web_context(),
                                           "user-content-manager", content, nullptr));
  g_object_unref(content);  // the view holds it
  g_signal_connect(side->web, "load-changed", G_CALLBACK(on_load_changed), side);
  g_signal_connect(side->web, "load-failed", G_CALLBACK(on_load_failed), side);
  gtk_container_add(GTK_CONTAINER(side->plug), GTK_WIDGET(side->web));
  gtk_widget_grab_focus(GTK_WIDGET(side->web));
  // Realises the plug inside the parent; it stays unmapped until shown.
  gtk_widget_show_all(side->plug);
  side->display = gdk_x11_display_get_xdisplay(gtk_widget_get_display(side->plug));
  side->window = gdk_x11_window_get_xid(gtk_widget_get_window(side->plug));
  apply_geometry(*side);
  return side;
}

void destroy_gtk_side(GtkSide* side) {
  g_signal_handlers_disconnect_by_data(webkit_web_view_get_user_content_manager(side->web), side);
  g_signal_handlers_disconnect_by_data(side->web, side);
  // Sent and answered before the caller goes on: a request still queued when the app destroys its window would
  // name a window that is gone.
  GdkDisplay* display = gtk_widget_get_display(side->plug);
  gdk_x11_display_error_trap_push(display);
  gtk_widget_destroy(side->plug);
  gdk_display_sync(display);
  gdk_x11_display_error_trap_pop_ignored(display);
  delete side;
}

class WebKitGtkView final : public scene::SystemWebView {
 public:
  WebKitGtkView(GtkThread& thread, GtkSide* side) : thread_(thread), side_(side) {}
  ~WebKitGtkView() override {
    // Waits, so the plug's window is gone before the caller goes on to destroy the window it sits in.
    thread_.call<bool>([side = side_] {
      destroy_gtk_side(side);
      return true;
    });
  }
  WebKitGtkView(const WebKitGtkView&) = delete;
  WebKitGtkView& operator=(const WebKitGtkView&) = delete;

  void navigate(const std::string& url) override {
    thread_.post([side = side_, url] { webkit_web_view_load_uri(side->web, url.c_str()); });
  }
  std::expected<void, scene::WebViewError> load_html(const std::string& html) override {
    // The web view exists as soon as this object does, so there is no "not ready" here.
    thread_.post([side = side_, html] { webkit_web_view_load_html(side->web, html.c_str(), nullptr); });
    return {};
  }
  void set_bounds(const scene::DeviceRect& bounds) override {
    thread_.post([side = side_, bounds] {
      side->bounds = bounds;
      apply_geometry(*side);
    });
  }
  void set_visible(bool visible) override {
    thread_.post([side = side_, visible] {
      side->visible = visible;
      apply_geometry(*side);
    });
  }
  void go_back() override {
    thread_.post([side = side_] { webkit_web_view_go_back(side->web); });
  }

 private:
  GtkThread& thread_;
  GtkSide* side_;
};

}  // namespace

std::expected<std::unique_ptr<scene::SystemWebView>, scene::WebViewError> create_webkit_gtk_view(
    const WebViewHost& host, std::uint64_t parent_window) {
  if (parent_window == 0) {
    host.note("no system web view: the window is not an X11 window");
    return std::unexpected(no_view());
  }
  std::string why;
  GtkThread* thread = GtkThread::get(&why);
  if (thread == nullptr) {
    host.note("no system web view: " + why);
    return std::unexpected(no_view());
  }
  GtkSide* side = thread->call<GtkSide*>([&host, parent_window] {
    return make_gtk_side(&host, static_cast<Window>(parent_window));
  });
  if (side == nullptr) {
    host.note("no system web view: window " + std::to_string(parent_window) + " is not on the display");
    return std::unexpected(no_view());
  }
  return std::make_unique<WebKitGtkView>(*thread, side);
}

}  // namespace morva::webview
