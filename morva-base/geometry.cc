/*
 * Writes a rectangle as one line.
 */
#include "morva-base/geometry.h"

#include "morva-base/debug_form.h"

namespace morva::base {

std::string Rect::debug_form() const {
  // Without `base::`, the name would find this member, which takes no argument.
  return "Rect { x: " + base::debug_form(x) + ", y: " + base::debug_form(y) + ", w: " + base::debug_form(width) +
         ", h: " + base::debug_form(height) + " }";
}

}  // namespace morva::base
