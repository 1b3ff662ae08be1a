/*
 * Answers which nodes lie under a viewport point, from the geometry last published for the page.
 * The script native turns its arguments into numbers, reads the shared cell at call time and maps
 * the three kinds of answer to undefined, null or a string. Because the cell is read afresh, one
 * installation serves later frames too.
 */
#include "morva-scene/page/transfer/pointer_geometry.h"

#include <cmath>

#include "morva-js/engine/v8/native.h"
#include "morva-js/engine/v8/realm.h"

namespace morva::scene {

ElementIdsAtPoint element_ids_from_point(const std::optional<PointerGeometry>& geometry, double x, double y) {
  if (!geometry || !geometry->hits) return {};
  // Both edges count as inside: with a width of 800, x = 800 passes and 800.5 gives Null. NaN
  // fails `isfinite`, so a missing coordinate also gives Null once geometry exists.
  const auto inside = [](double value, float limit) {
    return std::isfinite(value) && value >= 0 && value <= static_cast<double>(limit);
  };
  if (!inside(x, geometry->viewport_width) || !inside(y, geometry->viewport_height)) {
    return {ElementIdsAtPoint::Kind::Null, {}};
  }
  // The kind stays Ids when nothing is hit, so the script gets an empty string there, not null.
  ElementIdsAtPoint answer{ElementIdsAtPoint::Kind::Ids, {}};
  // The hits are looked up in document space: viewport (10, 20) with origin (0, 300) asks for (10,
  // 320).
  for (const PointerHit& hit :
       geometry->hits->hits_at(static_cast<float>(x) + geometry->origin_x, static_cast<float>(y) + geometry->origin_y)) {
    // The document's own background entry names no element.
    if (hit.depth == 0 && hit.node == 0 && !hit.top_layer) continue;
    if (!answer.ids.empty()) answer.ids += ',';
    answer.ids += std::to_string(hit.node);
  }
  return answer;
}

base::Result<void> install_pointer_geometry(js::EngineRealm& realm, const PointerGeometryCell& cell) {
  MORVA_TRY(js::eval_script(realm,
                            "if (!globalThis.__morva_native || typeof globalThis.__morva_native !== 'object') "
                            "globalThis.__morva_native = {};"));
  MORVA_TRY_ASSIGN(js::ScriptValue native, js::get_global(realm, "__morva_native"));
  MORVA_TRY(js::set_function_property(
      realm, native, "elementIdsFromPoint", [cell](const js::NativeArgs& args) -> base::Result<js::ScriptValue> {
        const double x = js::native_arg_f64(args, 0, NAN);
        const double y = js::native_arg_f64(args, 1, NAN);
        const ElementIdsAtPoint answer = element_ids_from_point(*cell.borrow(), x, y);
        switch (answer.kind) {
          case ElementIdsAtPoint::Kind::Undefined: return js::ScriptValue::undefined();
          case ElementIdsAtPoint::Kind::Null: return js::ScriptValue::null();
          case ElementIdsAtPoint::Kind::Ids: break;
        }
        return js::ScriptValue::string(answer.ids);
      }));
  return {};
}

}  // namespace morva::scene
