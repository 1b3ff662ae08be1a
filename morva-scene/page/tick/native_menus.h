// A page's native menus: the window's menu bar, where the platform has one, built from the menu template the
// page's `zuno.menus.set` validated. The page reaches it through two natives on `__morva_menus_native`:
// `menusSet` (the menu JSON) and `menusClear`, each answering the JSON text {"ok":true} or {"error":"..."}.
// A chosen item comes back to the page as a "zunomenuselect" event on window whose detail is the item's id.
#pragma once

#include <memory>
#include <string>

#include "morva-base/error.h"

namespace morva::scene {

class WebPageRuntime;

// The menu bar's owner; its two operations answer success or the error text the page sees.
class NativeMenuHost {
 public:
  virtual ~NativeMenuHost() = default;
  // `menus_json` is an array of top-level menus: {"label", "items"}; an item is {"type":"action","id","label",
  // "enabled"[,"accelerator"]}, {"type":"separator"} or {"type":"submenu","label","items"}.
  [[nodiscard]] virtual base::Result<void> set_menus(const std::string& menus_json) = 0;
  [[nodiscard]] virtual base::Result<void> clear_menus() = 0;
};

// Installs the two natives over `host`; nothing without a host (the page's `zuno.menus.supported` stays false).
// A failure is logged ("failed to install native menu host: ...") and the page runs without menus.
void install_native_menus_host(const std::shared_ptr<NativeMenuHost>& host, WebPageRuntime& runtime);

}  // namespace morva::scene
