/*
 * Shows a question through SDL and turns the pressed button's id into an answer. Every path that
 * does not end in the Yes button, a failed call included, gives No.
 */
#include "platform/message_box/message_box.h"

#include <SDL.h>

#include <cstdlib>

namespace platform {

namespace {

constexpr int kYes = 1;
constexpr int kNo = 0;

}  // namespace

MessageBoxAnswer ask_yes_no(const std::string& caption, const std::string& text) {
  const char* display = std::getenv("DISPLAY");
  if (display == nullptr || *display == '\0') return MessageBoxAnswer::No;
  const SDL_MessageBoxButtonData buttons[] = {
      {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, kNo, "No"},
      {0, kYes, "Yes"},
  };
  const SDL_MessageBoxData box = {
      SDL_MESSAGEBOX_INFORMATION, nullptr, caption.c_str(), text.c_str(), SDL_arraysize(buttons), buttons, nullptr,
  };
  // Starts as No, and just kYes is compared below, so an id that belongs to neither button also
  // reads as No.
  int pressed = kNo;
  if (SDL_ShowMessageBox(&box, &pressed) != 0) return MessageBoxAnswer::No;
  return pressed == kYes ? MessageBoxAnswer::Yes : MessageBoxAnswer::No;
}

}  // namespace platform
