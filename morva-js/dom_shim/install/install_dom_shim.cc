/*
 * Builds the page-side DOM environment in an engine realm by walking one constant table of steps,
 * each a plain function taking the same DomShimContext. A step evaluates built-in scripts,
 * installs natives, or does both, and the first failure stops the walk. State made along the way,
 * such as the clock origins, storage areas, console history and canvas realm, collects in the
 * context's handles, which go to the caller once the whole table has run. Table order is part of
 * the contract: natives go in ahead of the scripts paired with them, and the bridge step calls
 * back into this code to evaluate scripts between its families of natives.
 */
#include "morva-js/dom_shim/install/install_dom_shim.h"

#include <array>
#include <chrono>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "morva-js/dom_shim/canvas/canvas_color_native.h"
#include "morva-js/dom_shim/canvas/canvas_context_natives.h"
#include "morva-js/dom_shim/canvas/canvas_font_natives.h"
#include "morva-js/dom_shim/canvas/canvas_paths_native.h"
#include "morva-js/dom_shim/canvas/canvas_path_natives.h"
#include "morva-js/dom_shim/canvas/canvas_rect_natives.h"
#include "morva-js/dom_shim/canvas/canvas_text_natives.h"
#include "morva-js/dom_shim/canvas/canvas_pixels_native.h"
#include "morva-js/dom_shim/canvas/canvas_realm.h"
#include "morva-js/dom_shim/fetch/fetch_native.h"
#include "morva-js/dom_shim/install/shim_scripts.h"
#include "morva-js/dom_shim/storage/storage_objects.h"
#include "morva-js/dom_shim/web_data/crypto_object.h"
#include "morva-js/dom_shim/web_data/web_data.h"
#include "morva-js/engine/v8/native.h"

namespace morva::js {

namespace {

// A shim script and the name it compiles under (the key of its entry in the process's code cache).
struct ShimScript {
  // Serves as a cache key, so each script below has a name of its own; a name used twice would
  // make two sources contend for one entry.
  std::string_view name;
  // A pointer rather than the view itself, because the views are extern and their values are not
  // constant expressions here, while their addresses are. The text is read only when the script is
  // evaluated.
  const std::string_view* text;
};

// These descriptors are constexpr objects with static storage because their addresses are passed
// as template arguments to evaluate(). Declaring one runs nothing: a script takes effect only
// where a step, or the hook between bridge families, names it.
constexpr ShimScript kPrelude{"morva:dom-prelude", &kDomPreludeScript};
constexpr ShimScript kElementStyle{"morva:element-style", &kElementStyleScript};
constexpr ShimScript kElementListeners{"morva:element-listeners", &kElementListenersScript};
constexpr ShimScript kElementObjects{"morva:element-objects", &kElementObjectsScript};
constexpr ShimScript kOptionLabels{"morva:option-labels", &kOptionLabelsScript};
constexpr ShimScript kSelection{"morva:selection", &kSelectionScript};
constexpr ShimScript kWindowListeners{"morva:window-listeners", &kWindowListenersScript};
constexpr ShimScript kEventClasses{"morva:event-classes", &kEventClassesScript};
constexpr ShimScript kErrorEvents{"morva:error-events", &kErrorEventsScript};
constexpr ShimScript kDomInterfaces{"morva:dom-interfaces", &kDomInterfacesScript};
constexpr ShimScript kDocumentMembers{"morva:document-members", &kDocumentMembersScript};
constexpr ShimScript kStorageInterface{"morva:storage-interface", &kStorageInterfaceScript};
constexpr ShimScript kRangeTraversal{"morva:range-traversal", &kRangeTraversalScript};
constexpr ShimScript kNodeMutations{"morva:node-mutations", &kNodeMutationsScript};
constexpr ShimScript kDomMembers{"morva:dom-members", &kDomMembersScript};
constexpr ShimScript kNodeMembers{"morva:node-members", &kNodeMembersScript};
constexpr ShimScript kForms{"morva:forms", &kFormsScript};
constexpr ShimScript kFormValidation{"morva:form-validation", &kFormValidationScript};
constexpr ShimScript kInputValues{"morva:input-values", &kInputValuesScript};
constexpr ShimScript kDynamicScripts{"morva:dynamic-scripts", &kDynamicScriptsScript};
constexpr ShimScript kLinkSheets{"morva:link-sheets", &kLinkSheetsScript};
constexpr ShimScript kMedia{"morva:media", &kMediaScript};
// The order of these declarations does not matter; install_canvas_natives evaluates the element
// script before the fonts script although they are declared the other way round.
constexpr ShimScript kCanvasContext{"morva:canvas-context", &kCanvasContextScript};
constexpr ShimScript kCanvasTextImages{"morva:canvas-text-images", &kCanvasTextImagesScript};
constexpr ShimScript kCanvasFonts{"morva:canvas-fonts", &kCanvasFontsScript};
constexpr ShimScript kCanvasElement{"morva:canvas-element", &kCanvasElementScript};
constexpr ShimScript kUnavailableElements{"morva:unavailable-elements", &kUnavailableElementsScript};
constexpr ShimScript kDocumentNode{"morva:document-node", &kDocumentNodeScript};
constexpr ShimScript kWindowNamedProperties{"morva:window-named-properties", &kWindowNamedPropertiesScript};
constexpr ShimScript kElementReflection{"morva:element-reflection", &kElementReflectionScript};

// Evaluates shim scripts one after another (the parts of one script share its scope); their values are dropped.
template <const ShimScript*... Scripts>
base::Result<void> evaluate(DomShimContext& context) {
  // The pack expands in the order written and MORVA_TRY leaves at the first failure. With
  // evaluate<&kForms, &kFormValidation, &kInputValues>, an error in the validation script means
  // the input values script is not evaluated.
  for (const ShimScript* script : {Scripts...}) {
    MORVA_TRY(eval_builtin_script(context.realm, script->name, *script->text));
  }
  return {};
}

// For the short inline sources in this file. They all run under the one name "morva:dom-shim"
// through eval_script, whereas evaluate() gives eval_builtin_script a separate name for each
// script.
base::Result<void> evaluate_text(DomShimContext& context, std::string_view source) {
  MORVA_TRY(eval_script(context.realm, source, "morva:dom-shim"));
  return {};
}

// The prelude scripts that need a family of the bridge's natives, run right after it.
base::Result<void> after_bridge_step(DomShimContext& context, DomBridgeStep done) {
  // There is no default case, so a compiler that warns about unhandled enumerators can point here
  // when a bridge step is added.
  switch (done) {
    case DomBridgeStep::ElementNatives:
      return evaluate<&kElementListeners, &kElementObjects>(context);
    case DomBridgeStep::DocumentNatives:
      return evaluate<&kOptionLabels>(context);
    case DomBridgeStep::CssomNatives:
    case DomBridgeStep::WindowNatives:
      return {};
  }
  // Reached only by a value that none of the cases names; it counts as a step with no scripts.
  return {};
}

base::Result<void> register_dom_bridge(DomShimContext& context) {
  // The hook holds the context by reference, so a registration may call it only while this step is
  // running and must not keep it.
  const DomBridgeStepHook between = [&context](DomBridgeStep done) { return after_bridge_step(context, done); };
  // With a registration, calling the hook after each family is the registration's job, and its
  // result becomes the result of this step.
  if (context.register_bridge) return context.register_bridge(context.realm, context.inputs, between);
  // Without a registration the hook still runs for each bridge step, so the listener, element
  // object and option label scripts are evaluated even though no natives were registered.
  for (DomBridgeStep step : kDomBridgeSteps) MORVA_TRY(between(step));
  return {};
}

// Ties the two globals to each other in both directions. The typeof tests make this a no-op when
// either is undeclared, where a bare reference would throw and end the installation.
base::Result<void> link_document_and_window(DomShimContext& context) {
  return evaluate_text(context,
                       "if (typeof document !== 'undefined' && typeof window !== 'undefined') { document.defaultView = "
                       "window; window.document = document; }");
}

// With a fetch state the native is installed over it. Without one, the step only makes sure that
// `__morva_dom` exists, and leaves an object that is already there untouched.
base::Result<void> open_fetch_bridge_object(DomShimContext& context) {
  if (context.inputs.fetch_state) return install_fetch_native(context.realm, *context.inputs.fetch_state);
  return evaluate_text(context, "if (!globalThis.__morva_dom) { globalThis.__morva_dom = {}; }");
}

// `performance`, with the wall-clock time of this step as `timeOrigin` and `now()` counted from it on the monotonic
// clock.
base::Result<void> install_performance(DomShimContext& context) {
  // The time is split into whole seconds and a remainder under one second because a present-day
  // nanosecond count, about 1.7e18, is beyond the 2^53 up to which a double holds every integer.
  // For 1,700,000,000.25 s the parts give 1.7e12 + 250 = 1,700,000,000,250 ms. A clock set before
  // the epoch gives 0.
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch);
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch - seconds);
  context.handles.time_origin_ms = since_epoch.count() < 0 ? 0.0
                                                           : static_cast<double>(seconds.count()) * 1000.0 +
                                                                 static_cast<double>(nanoseconds.count()) / 1e6;
  // Read right after the wall clock so that both origins mark nearly the same moment. Slow work
  // placed between the two reads would shift now() against timeOrigin.
  context.handles.clock_origin = std::chrono::steady_clock::now();
  std::vector<std::pair<std::string, ScriptValue>> members;
  members.emplace_back("timeOrigin", ScriptValue::number(context.handles.time_origin_ms));
  MORVA_TRY_ASSIGN(ScriptValue performance, build_object(context.realm, std::move(members)));
  // Copied so that the closure owns its value: the context is a local of install_dom_shim, and
  // page scripts call now() after it is gone.
  const auto origin = context.handles.clock_origin;
  MORVA_TRY(set_function_property(
      context.realm, performance, "now", [origin](const NativeArgs&) -> base::Result<ScriptValue> {
        // A floating-point millisecond duration keeps the fraction, so 1,500 microseconds come out
        // as 1.5. The steady clock keeps now() from going backwards when the system time is
        // changed.
        const std::chrono::duration<double, std::milli> elapsed = std::chrono::steady_clock::now() - origin;
        return ScriptValue::number(elapsed.count());
      }));
  // Published last, so a failure while building the object leaves no half-made `performance`
  // global.
  return set_global(context.realm, "performance", std::move(performance));
}

// Hands over the history kept in the handles, which the caller gets back at the end. The table
// places this directly before the console step.
base::Result<void> install_console_natives(DomShimContext& context) {
  return register_console_natives(context.realm, context.handles.console_history);
}

// The origin's shared areas, or fresh ones of the page's own.
base::Result<void> install_storage_objects(DomShimContext& context) {
  DomShimHandles& handles = context.handles;
  // Tests presence, not content: an empty string still counts as an origin and looks up registry
  // areas. Only an absent origin keeps the areas that DomShimHandles made for itself.
  if (const std::optional<std::string>& origin = context.inputs.storage_origin) {
    handles.local_storage = storage_registry().area(*origin, StorageKind::Local);
    handles.session_storage = storage_registry().area(*origin, StorageKind::Session);
  }
  // Both handles must be settled before this point, so that the script objects and the handles
  // returned to the caller stand for the same areas.
  MORVA_TRY(install_storage_object(context.realm, "localStorage", handles.local_storage));
  return install_storage_object(context.realm, "sessionStorage", handles.session_storage);
}

base::Result<void> install_crypto(DomShimContext& context) { return install_crypto_natives(context.realm); }

// A step of the web data objects (URL, codecs, fetch objects, geometry and the rest), at its place in the shim.
template <WebDataStep... Steps>
base::Result<void> web_data(DomShimContext& context) {
  // Steps run in the order of the template arguments and stop at the first failure, as in
  // evaluate(). Each instantiation is a plain function, which lets the table store its address.
  for (WebDataStep step : {Steps...}) MORVA_TRY(install_web_data_step(context.realm, step));
  return {};
}

// DOMMatrix and the visual viewport, which starts at the page's viewport.
base::Result<void> install_geometry(DomShimContext& context) {
  MORVA_TRY(install_web_data_step(context.realm, WebDataStep::Geometry));
  return set_visual_viewport(context.realm, context.inputs.viewport_width, context.inputs.viewport_height);
}

// The natives go in first and the four canvas scripts run last, so a failing native means none of
// those scripts is evaluated.
base::Result<void> install_canvas_natives(DomShimContext& context) {
  const CanvasRealmHandle& canvas = context.handles.canvas_realm;
  MORVA_TRY(install_canvas_state_native(context.realm, canvas));
  MORVA_TRY(install_canvas_size_watch_native(context.realm, canvas));
  MORVA_TRY(install_canvas_lifecycle_natives(context.realm, canvas));
  MORVA_TRY(install_canvas_font_natives(context.realm, canvas));
  MORVA_TRY(install_canvas_color_native(context.realm));
  MORVA_TRY(install_canvas_2d_native(context.realm, canvas));
  MORVA_TRY(install_canvas_paths_native(context.realm, canvas));
  CanvasContextMark contexts;
  // The path natives produce the context mark that the rect and text natives take, so they must be
  // installed before both. The text natives are its last user and may take it by move; a native
  // added after them could not rely on its value.
  MORVA_TRY_ASSIGN(contexts, install_canvas_path_natives(context.realm, canvas));
  MORVA_TRY(install_canvas_rect_natives(context.realm, canvas, contexts));
  MORVA_TRY(install_canvas_text_natives(context.realm, canvas, std::move(contexts)));
  MORVA_TRY(install_canvas_pixel_natives(context.realm, canvas));
  return evaluate<&kCanvasContext, &kCanvasTextImages, &kCanvasElement, &kCanvasFonts>(context);
}

// Keeps an object that is already there, together with its members, and creates an empty one
// otherwise.
base::Result<void> open_permission_object(DomShimContext& context) {
  return evaluate_text(context, "globalThis.__morva_permission_native = globalThis.__morva_permission_native || {};");
}

// The order here is the order of execution, so moving an entry changes what its scripts find in
// the realm. Console and crypto natives precede their web data steps, and the fetch bridge object
// precedes the network step. The run member is a bare function pointer, so a step cannot carry
// state and reaches everything through the context. Entries with only a name mark a position and
// are skipped.
constexpr std::array kSteps{
    DomShimStep{"prelude: DOM helper object, web-API diagnostics, form-control interfaces", evaluate<&kPrelude>},
    DomShimStep{"inline style and URL accessors", evaluate<&kElementStyle>},
    DomShimStep{"DOM bridge natives, with the element objects and option labels between their families",
                register_dom_bridge},
    DomShimStep{"selection", evaluate<&kSelection>},
    DomShimStep{"DOMMatrix and the visual viewport", install_geometry},
    DomShimStep{"window listeners", evaluate<&kWindowListeners>},
    DomShimStep{"document.defaultView", link_document_and_window},
    DomShimStep{"console natives", install_console_natives},
    DomShimStep{"console", web_data<WebDataStep::Console>},
    DomShimStep{"fetch bridge object", open_fetch_bridge_object},
    DomShimStep{"streams, Headers, Request, Response, fetch and XMLHttpRequest", web_data<WebDataStep::Network>},
    DomShimStep{"localStorage and sessionStorage", install_storage_objects},
    DomShimStep{"URL, URLSearchParams and AbortController", web_data<WebDataStep::UrlAndAbort>},
    DomShimStep{"performance", install_performance},
    DomShimStep{"Base64", web_data<WebDataStep::Base64>},
    DomShimStep{"crypto object: randomUUID and random bytes", install_crypto},
    DomShimStep{"crypto", web_data<WebDataStep::Crypto>},
    DomShimStep{"text codecs, images, drag data, clipboard, Blob and FileReader",
               web_data<WebDataStep::CodecsAndImages, WebDataStep::BlobAndFileReader>},
    DomShimStep{"queue fallback", web_data<WebDataStep::QueueFallback>},
    DomShimStep{"event classes", evaluate<&kEventClasses>},
    DomShimStep{"idle callbacks", web_data<WebDataStep::IdleCallbacks>},
    DomShimStep{"error events", evaluate<&kErrorEvents>},
    DomShimStep{"structured clone", web_data<WebDataStep::StructuredClone>},
    DomShimStep{"DOM interfaces", evaluate<&kDomInterfaces, &kDocumentMembers>},
    DomShimStep{"Storage interface and StorageEvent", evaluate<&kStorageInterface>},
    DomShimStep{"ranges and traversal", evaluate<&kRangeTraversal, &kNodeMutations>},
    DomShimStep{"token lists, text splitting and reflected attributes", evaluate<&kDomMembers>},
    DomShimStep{"node members: base URLs, attribute nodes, document facts", evaluate<&kNodeMembers>},
    DomShimStep{"forms", evaluate<&kForms, &kFormValidation, &kInputValues>},
    DomShimStep{"scripts inserted by script", evaluate<&kDynamicScripts>},
    DomShimStep{"style sheet links inserted by script", evaluate<&kLinkSheets>},
    DomShimStep{"document scroller"},
    DomShimStep{"media elements, streams and mediaDevices", evaluate<&kMedia>},
    DomShimStep{"canvas elements", install_canvas_natives},
    DomShimStep{"canvas and media elements without their hosts", evaluate<&kUnavailableElements>},
    DomShimStep{"app menus"},
    DomShimStep{"permission object", open_permission_object},
    DomShimStep{"the page's document as a Node", evaluate<&kDocumentNode>},
    DomShimStep{"the window's named properties", evaluate<&kWindowNamedProperties>},
    DomShimStep{"reflected attributes of the HTML elements", evaluate<&kElementReflection>},
};

}  // namespace

// The span views a constant array with static storage, so it stays valid for the life of the
// program.
std::span<const DomShimStep> dom_shim_steps() { return kSteps; }

base::Result<DomShimHandles> install_dom_shim(EngineRealm& realm, const DomShimInputs& inputs,
                                              const DomBridgeRegistration& register_bridge) {
  // The context holds references to the three arguments and is valid only during this call;
  // anything that outlives it, such as a native's closure, needs its own copy of what it uses.
  DomShimContext context{realm, inputs, register_bridge, {}};
  for (const DomShimStep& step : kSteps) {
    // Steps without a function must be skipped here, since calling through the null pointer would
    // be undefined behaviour.
    if (step.run != nullptr) MORVA_TRY(step.run(context));
  }
  // Reached only when no step failed; on an error the caller receives the error and no handles.
  return context.handles;
}

}  // namespace morva::js
