#include "morva-scene/window/input/window_cursor.h"

#include <SDL.h>
#include <X11/Xcursor/Xcursor.h>

#include <array>
#include <cstdlib>
#include <optional>
#include <string>

namespace morva::scene {

namespace {

constexpr std::size_t kIcons = static_cast<std::size_t>(CursorIcon::Alias) + 1;

// SDL's own cursor for the shape; none where SDL has nothing of that look.
std::optional<SDL_SystemCursor> exact_system_cursor(CursorIcon icon) {
  switch (icon) {
    case CursorIcon::Default: return SDL_SYSTEM_CURSOR_ARROW;
    case CursorIcon::Pointer: return SDL_SYSTEM_CURSOR_HAND;
    case CursorIcon::Text: return SDL_SYSTEM_CURSOR_IBEAM;
    case CursorIcon::Move: return SDL_SYSTEM_CURSOR_SIZEALL;
    case CursorIcon::NotAllowed: return SDL_SYSTEM_CURSOR_NO;
    case CursorIcon::Wait: return SDL_SYSTEM_CURSOR_WAIT;
    case CursorIcon::Crosshair: return SDL_SYSTEM_CURSOR_CROSSHAIR;
    case CursorIcon::EResize:
    case CursorIcon::WResize: return SDL_SYSTEM_CURSOR_SIZEWE;
    case CursorIcon::NResize:
    case CursorIcon::SResize: return SDL_SYSTEM_CURSOR_SIZENS;
    case CursorIcon::NeResize:
    case CursorIcon::SwResize: return SDL_SYSTEM_CURSOR_SIZENESW;
    case CursorIcon::NwResize:
    case CursorIcon::SeResize: return SDL_SYSTEM_CURSOR_SIZENWSE;
    default: return std::nullopt;
  }
}

// The system cursor closest to a shape SDL does not have.
SDL_SystemCursor nearest_system_cursor(CursorIcon icon) {
  switch (icon) {
    case CursorIcon::ColResize: return SDL_SYSTEM_CURSOR_SIZEWE;
    case CursorIcon::RowResize: return SDL_SYSTEM_CURSOR_SIZENS;
    case CursorIcon::Grab:
    case CursorIcon::Grabbing: return SDL_SYSTEM_CURSOR_HAND;
    case CursorIcon::NoDrop: return SDL_SYSTEM_CURSOR_NO;
    case CursorIcon::Help:
    case CursorIcon::ZoomIn:
    case CursorIcon::ZoomOut:
    case CursorIcon::Copy:
    case CursorIcon::Alias:
    default: return SDL_SYSTEM_CURSOR_ARROW;
  }
}

// The X cursor theme's image under the shape's CSS name, as an SDL colour cursor.
SDL_Cursor* theme_cursor(CursorIcon icon) {
  // The theme from the environment, as Xcursor's own lookup without a display reads it (asking the display's
  // theme needs a display connection, and a null one crashes inside Xlib).
  const char* theme = std::getenv("XCURSOR_THEME");
  const char* size_text = std::getenv("XCURSOR_SIZE");
  const int size = size_text != nullptr && std::atoi(size_text) > 0 ? std::atoi(size_text) : 24;
  XcursorImage* image = XcursorLibraryLoadImage(std::string(cursor_icon_name(icon)).c_str(), theme, size);
  if (image == nullptr) return nullptr;
  SDL_Cursor* cursor = nullptr;
  // Xcursor pixels are premultiplied ARGB in native order, which SDL reads as ARGB8888.
  if (SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(image->pixels, static_cast<int>(image->width),
                                                                 static_cast<int>(image->height), 32,
                                                                 static_cast<int>(image->width * 4),
                                                                 SDL_PIXELFORMAT_ARGB8888)) {
    cursor = SDL_CreateColorCursor(surface, static_cast<int>(image->xhot), static_cast<int>(image->yhot));
    SDL_FreeSurface(surface);
  }
  XcursorImageDestroy(image);
  return cursor;
}

SDL_Cursor* make_cursor(CursorIcon icon) {
  if (const std::optional<SDL_SystemCursor> exact = exact_system_cursor(icon)) {
    if (SDL_Cursor* cursor = SDL_CreateSystemCursor(*exact)) return cursor;
  }
  if (SDL_Cursor* cursor = theme_cursor(icon)) return cursor;
  return SDL_CreateSystemCursor(nearest_system_cursor(icon));
}

}  // namespace

void show_window_cursor(CursorIcon icon) {
  static std::array<SDL_Cursor*, kIcons> made{};
  static std::optional<CursorIcon> shown;
  if (shown == icon) return;
  SDL_Cursor*& cursor = made[static_cast<std::size_t>(icon)];
  if (cursor == nullptr) cursor = make_cursor(icon);
  if (cursor == nullptr) return;
  SDL_SetCursor(cursor);
  shown = icon;
}

}  // namespace morva::scene
