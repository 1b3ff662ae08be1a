#include "morva-scene/input/window_input.h"

#include <SDL.h>

#include <algorithm>
#include <cstdint>

#include "morva-scene/views/action_lookup.h"
#include "morva-scene/views/field_editing.h"
#include "morva-scene/views/widget_clicks.h"
#include "morva-web/style/sheet/media_query.h"

namespace morva::scene {

namespace {

// Window positions arrive in device pixels; everything after this point is in logical pixels.
zog::draw::Vec2 logical_point(const InputTargets& targets, int x, int y) {
  return {static_cast<float>(x) / targets.scale_factor, static_cast<float>(y) / targets.scale_factor};
}

// Widgets keep their boxes in the view's own coordinates: the content area's corner and the scroll taken off.
zog::draw::Vec2 view_point(const InputTargets& targets, zog::draw::Vec2 logical) {
  return {logical.x - targets.viewport.x + targets.scroll->x, logical.y - targets.viewport.y + targets.scroll->y};
}

const ir::IrViewDocument* shown_document(const ShownView& view) {
  const auto found = view.loaded.package.view_documents.find(view.loaded.view_key);
  return found == view.loaded.package.view_documents.end() ? nullptr : &found->second;
}

// The href of the bound link the key names, when the view node is one.
std::optional<std::string> pressed_link(const ShownView& view, const std::string& key) {
  const ir::IrViewDocument* document = shown_document(view);
  const auto data = view.loaded.package.data_documents.find(view.loaded.data_key);
  if (!document || data == view.loaded.package.data_documents.end()) return std::nullopt;
  const ir::IrViewNode* node = ir::find_view_node(document->nodes, key);
  return node ? ir_node_link(data->second, *node) : std::nullopt;
}

// A mouse press over the shown view: a dialog's own control closes it; otherwise to the widget whose hit region
// is topmost under the pointer, a release to the focused widget. A left press is reported for the view's click
// actions.
bool click_view(const InputTargets& targets, const SDL_MouseButtonEvent& event, InputOutcome& outcome) {
  const zog::draw::Vec2 point = logical_point(targets, event.x, event.y);
  ViewSceneState& scene = targets.view->scene;
  const bool released = event.state == SDL_RELEASED;
  const bool left_press = !released && event.button == SDL_BUTTON_LEFT;
  const std::optional<std::string> hit = view_key_at(targets, point);
  if (left_press && hit && close_modal_for_key(scene, *hit)) return true;
  const auto key = click_target(scene, hit, released);
  if (!key) return false;
  ClickEvent click;
  switch (event.button) {
    case SDL_BUTTON_LEFT: click.button = MouseButton::Left; break;
    case SDL_BUTTON_RIGHT: click.button = MouseButton::Right; break;
    case SDL_BUTTON_MIDDLE: click.button = MouseButton::Middle; break;
    case SDL_BUTTON_X1: click.button = MouseButton::Back; break;
    case SDL_BUTTON_X2: click.button = MouseButton::Forward; break;
    default: click.button = MouseButton::Other; break;
  }
  const zog::draw::Vec2 at = view_point(targets, point);
  click.x = at.x;
  click.y = at.y;
  click.click_count = std::clamp<std::uint32_t>(event.clicks, 1, 3);
  click.released = released;
  const FilePicker picker = targets.file_dialog ? file_picker_for(*targets.file_dialog) : FilePicker{};
  const bool taken = !handle_mouse_click(scene, *key, click, picker);
  if (left_press) outcome.view_press = ViewPress{*key, taken, pressed_link(*targets.view, *key)};
  return taken;
}

// The hand over a node whose click navigates, the arrow elsewhere; none when it did not change.
std::optional<bool> view_hand_cursor(const InputTargets& targets, const SDL_MouseMotionEvent& event) {
  ShownView& view = *targets.view;
  bool hand = false;
  if (const auto key = view_key_at(targets, logical_point(targets, event.x, event.y))) {
    if (const ir::IrViewDocument* document = shown_document(view)) {
      const auto answer = find_action_node(document->nodes, view_node_index(view.scene, document->nodes), *key);
      hand = answer && answer->second->on_click_intent == "navigate";
    }
  }
  if (view.scene.hand_cursor == hand) return std::nullopt;
  view.scene.hand_cursor = hand;
  return hand;
}

// A pointer move over the shown view: the hover of its scroll containers, and its focused widget (drags, mouse
// selections, list rows).
bool move_in_view(const InputTargets& targets, const SDL_MouseMotionEvent& event) {
  const zog::draw::Vec2 at = view_point(targets, logical_point(targets, event.x, event.y));
  return handle_pointer_move(targets.view->scene, at.x, at.y);
}

// A wheel step (notches, SDL's signs) over the shown view: to the node graph under the pointer, else to its
// scroll containers there, else it scrolls the view.
bool wheel_in_view(const InputTargets& targets, const SDL_MouseWheelEvent& event, float notches_x, float notches_y) {
  const zog::draw::Vec2 point = logical_point(targets, event.mouseX, event.mouseY);
  // Control (or the command key) turns the wheel over a node graph into a zoom.
  const bool zoom = (SDL_GetModState() & (KMOD_CTRL | KMOD_GUI)) != 0;
  const zog::draw::Vec2 at = view_point(targets, point);
  const auto key = view_key_at(targets, point);
  if (key && handle_view_wheel(targets.view->scene, *key, at.x, at.y, notches_x, notches_y, zoom)) return true;
  if (scroll_view_containers(targets.view->scene, at.x, at.y, notches_x, notches_y)) return true;
  scroll_by_wheel(*targets.scroll, notches_x, notches_y);
  return true;
}

// The focused widget when it is an input box.
InputBoxState* focused_input_box(ViewSceneState& scene) {
  if (!scene.focused_widget || scene.focused_widget->second != FocusKind::InputBox) return nullptr;
  const auto found = scene.input_box_states.find(scene.focused_widget->first);
  return found == scene.input_box_states.end() ? nullptr : &found->second;
}

EditModifiers edit_modifiers(std::uint16_t mod) {
  return {(mod & KMOD_SHIFT) != 0, (mod & KMOD_CTRL) != 0, (mod & KMOD_ALT) != 0, (mod & KMOD_GUI) != 0};
}

std::optional<zog::text::FontFace> input_box_face(const InputBoxState& box) {
  return resolve_input_box_font(box, *zog::text::system_font_database(), std::nullopt);
}

// The focused widget when it is a text area.
TextAreaState* focused_text_area(ViewSceneState& scene) {
  if (!scene.focused_widget || scene.focused_widget->second != FocusKind::TextArea) return nullptr;
  const auto found = scene.text_area_states.find(scene.focused_widget->first);
  return found == scene.text_area_states.end() ? nullptr : &found->second;
}

std::optional<zog::text::FontFace> text_area_face() { return text_area_font(); }

EditKey edit_key(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_a: return EditKey::A;
    case SDLK_c: return EditKey::C;
    case SDLK_v: return EditKey::V;
    case SDLK_x: return EditKey::X;
    case SDLK_y: return EditKey::Y;
    case SDLK_z: return EditKey::Z;
    case SDLK_LEFT: return EditKey::ArrowLeft;
    case SDLK_RIGHT: return EditKey::ArrowRight;
    case SDLK_HOME: return EditKey::Home;
    case SDLK_END: return EditKey::End;
    case SDLK_BACKSPACE: return EditKey::Backspace;
    case SDLK_DELETE: return EditKey::Delete;
    case SDLK_UP: return EditKey::ArrowUp;
    case SDLK_DOWN: return EditKey::ArrowDown;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return EditKey::Enter;
    default: return EditKey::Other;
  }
}

// A key press for a focused input box of the view: its edit, then the scroll that keeps its caret in sight.
bool key_in_input_box(InputBoxState& box, const SDL_KeyboardEvent& event) {
  if (!handle_input_box_key(box, edit_key(event.keysym.sym), edit_modifiers(event.keysym.mod), input_box_face(box),
                            zog::text::system_clipboard())) {
    return false;
  }
  scroll_to_caret(box);
  return true;
}

// Typed text for the view's focused input box or text area.
bool text_in_view(const InputTargets& targets, const SDL_TextInputEvent& event) {
  const EditModifiers held = edit_modifiers(static_cast<std::uint16_t>(SDL_GetModState()));
  if (TextAreaState* area = focused_text_area(targets.view->scene)) {
    return insert_text_area_text(*area, event.text, held, text_area_face());
  }
  InputBoxState* box = focused_input_box(targets.view->scene);
  if (box == nullptr || !insert_input_box_text(*box, event.text, held, input_box_face(*box))) return false;
  scroll_to_caret(*box);
  return true;
}

// A key press for the shown view's focused widget.
bool key_in_view(const InputTargets& targets, const SDL_KeyboardEvent& event) {
  if (InputBoxState* box = focused_input_box(targets.view->scene)) return key_in_input_box(*box, event);
  if (TextAreaState* area = focused_text_area(targets.view->scene)) {
    return handle_text_area_key(*area, edit_key(event.keysym.sym), edit_modifiers(event.keysym.mod), text_area_face(),
                                zog::text::system_clipboard());
  }
  FieldKey key = FieldKey::Other;
  switch (event.keysym.sym) {
    case SDLK_SPACE: key = FieldKey::Space; break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: key = FieldKey::Enter; break;
    case SDLK_UP: key = FieldKey::ArrowUp; break;
    case SDLK_DOWN: key = FieldKey::ArrowDown; break;
    case SDLK_LEFT: key = FieldKey::ArrowLeft; break;
    case SDLK_RIGHT: key = FieldKey::ArrowRight; break;
    default: break;
  }
  return handle_field_key(targets.view->scene, key);
}

// A mouse or a touch screen seen for the first time: media queries on hover and pointer may answer differently.
bool register_pointing_device(const SDL_Event& event) {
  const bool mouse = event.type == SDL_MOUSEMOTION || event.type == SDL_MOUSEWHEEL ||
                     event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP ||
                     (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_ENTER);
  const bool touch = event.type == SDL_FINGERDOWN;
  return (mouse && web::register_pointer_device(web::HoverCapability::Hover, web::PointerAccuracy::Fine)) ||
         (touch && web::register_pointer_device(web::HoverCapability::None, web::PointerAccuracy::Coarse));
}

}  // namespace

std::optional<std::string> view_key_at(const InputTargets& targets, zog::draw::Vec2 logical) {
  if (!targets.hit_index || !targets.view) return std::nullopt;
  const auto hit = targets.hit_index->hit_test(logical);
  if (!hit || !hit->region_id) return std::nullopt;
  const auto& keys = targets.view->scene.hit_ids.keys_by_id;
  const auto key = keys.find(*hit->region_id);
  if (key == keys.end()) return std::nullopt;
  return key->second;
}

WheelNotches wheel_notches(const SDL_MouseWheelEvent& event) {
  const bool precise = event.preciseX != 0 || event.preciseY != 0;
  return {precise ? event.preciseX : static_cast<float>(event.x), precise ? event.preciseY : static_cast<float>(event.y)};
}

WheelNotches unflipped_wheel_notches(const SDL_MouseWheelEvent& event) {
  const WheelNotches notches = wheel_notches(event);
  const float sign = event.direction == SDL_MOUSEWHEEL_FLIPPED ? -1.0f : 1.0f;
  return {sign * notches.x, sign * notches.y};
}

void scroll_by_wheel(SmoothScroll& scroll, float notches_x, float notches_y) {
  // A notch scrolls 100 px, smoothly; the frame limits the target to the content's range. Wheel up (a positive y)
  // moves the content down, towards its top.
  constexpr float kNotch = 100.0f;
  scroll.target_x = std::max(scroll.target_x + notches_x * kNotch, 0.0f);
  scroll.target_y = std::max(scroll.target_y - notches_y * kNotch, 0.0f);
  scroll.animating = true;
}

InputOutcome handle_window_input(const SDL_Event& event, const InputTargets& targets) {
  InputOutcome outcome;
  outcome.media_changed = register_pointing_device(event);
  // Until the page takes pointer and key events, they reach only a view shown without a page.
  const bool view_only = targets.view && !targets.page;
  switch (event.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      if (view_only) outcome.frame_needed = click_view(targets, event.button, outcome);
      break;
    case SDL_MOUSEMOTION:
      if (view_only) {
        outcome.frame_needed = move_in_view(targets, event.motion);
        outcome.hand_cursor = view_hand_cursor(targets, event.motion);
      }
      break;
    case SDL_KEYDOWN:
      if (view_only) outcome.frame_needed = key_in_view(targets, event.key);
      break;
    case SDL_TEXTINPUT:
      if (view_only) outcome.frame_needed = text_in_view(targets, event.text);
      break;
    case SDL_MOUSEWHEEL: {
      const WheelNotches notches = unflipped_wheel_notches(event.wheel);
      // A page routes its own wheel (its listeners, its scroll containers, then its viewport).
      if (!targets.page && targets.view) {
        outcome.frame_needed = wheel_in_view(targets, event.wheel, notches.x, notches.y);
      }
      break;
    }
    default:
      break;
  }
  return outcome;
}

}  // namespace morva::scene
