/*
 * Translates scene messages between JSON text and the C++ message structs. The describe overloads
 * tie each record's JSON names to its members, and the same table serves reading and writing.
 * Tagged cases are held in variants, with their tag names in lists that follow the order of the
 * alternatives. Decoding parses the text, picks the payload type from the message's tag, reads the
 * remaining fields into it and then checks a setup's version; encoding writes the tag and appends
 * the payload's fields beside it. No state is kept between calls, and decoding faults come back as
 * SceneProtocolError values.
 */
#include "engine-3d/protocol/scene_protocol.h"

#include <array>

#include "engine-3d/json/json_forms.h"

namespace engine3d {

using morva::base::field;
using morva::base::Presence;
using morva::base::record;
using morva::base::Result;

// Every field a document may leave out is Default, so that an array form may stop before it; only the required
// fields must be reached.

constexpr auto describe(std::type_identity<TransformFull>) {
  // An array form is read by position, so the order of the fields is part of the format. Each
  // record in these tables lists its required fields before its optional ones; a new optional
  // field belongs at the end, where shorter arrays remain readable.
  return record<TransformFull>("TransformFull", field("position", &TransformFull::position, Presence::Default),
                               field("rotation", &TransformFull::rotation, Presence::Default),
                               field("scale", &TransformFull::scale, Presence::Default));
}

constexpr auto describe(std::type_identity<CubeShape>) {
  // half_extents is the one field in these tables marked DefaultOmitted; the other optional fields
  // are Default.
  return record<CubeShape>("GeometrySpec::Cube", field("size", &CubeShape::size, Presence::Default),
                           field("half_extents", &CubeShape::half_extents, Presence::DefaultOmitted));
}
constexpr auto describe(std::type_identity<SphereShape>) {
  return record<SphereShape>("GeometrySpec::Sphere", field("radius", &SphereShape::radius, Presence::Default),
                             field("segments", &SphereShape::segments, Presence::Default));
}
constexpr auto describe(std::type_identity<CapsuleShape>) {
  return record<CapsuleShape>("GeometrySpec::Capsule", field("radius", &CapsuleShape::radius, Presence::Default),
                              field("height", &CapsuleShape::height, Presence::Default));
}
constexpr auto describe(std::type_identity<CylinderShape>) {
  return record<CylinderShape>("GeometrySpec::Cylinder", field("radius", &CylinderShape::radius, Presence::Default),
                               field("height", &CylinderShape::height, Presence::Default),
                               field("segments", &CylinderShape::segments, Presence::Default));
}
constexpr auto describe(std::type_identity<PlaneShape>) {
  return record<PlaneShape>("GeometrySpec::Plane", field("width", &PlaneShape::width, Presence::Default),
                            field("height", &PlaneShape::height, Presence::Default));
}
constexpr auto describe(std::type_identity<EllipsoidShape>) {
  return record<EllipsoidShape>("GeometrySpec::Ellipsoid", field("radii", &EllipsoidShape::radii, Presence::Default));
}
constexpr auto describe(std::type_identity<ModelShape>) {
  // A field given no Presence is required, so a model without a uri fails to read.
  return record<ModelShape>("GeometrySpec::Model", field("uri", &ModelShape::uri));
}

constexpr auto describe(std::type_identity<FlatSurface>) {
  // Required is written out where a ShortestFloats argument follows it and left off elsewhere,
  // with the same meaning. Colours, intensities, angles and surface factors carry ShortestFloats;
  // positions, directions, rotations and sizes do not.
  return record<FlatSurface>("MaterialSpec::Flat",
                             field("color", &FlatSurface::color, Presence::Required, ShortestFloats{}));
}
constexpr auto describe(std::type_identity<PhongSurface>) {
  return record<PhongSurface>("MaterialSpec::Phong",
                              field("color", &PhongSurface::color, Presence::Required, ShortestFloats{}),
                              field("shininess", &PhongSurface::shininess, Presence::Default, ShortestFloats{}));
}
constexpr auto describe(std::type_identity<PbrSurface>) {
  return record<PbrSurface>("MaterialSpec::Pbr",
                            field("base_color", &PbrSurface::base_color, Presence::Required, ShortestFloats{}),
                            field("metallic", &PbrSurface::metallic, Presence::Default, ShortestFloats{}),
                            field("roughness", &PbrSurface::roughness, Presence::Default, ShortestFloats{}));
}

constexpr auto describe(std::type_identity<DirectionalLightSpec>) {
  return record<DirectionalLightSpec>(
      "LightSpec::Directional", field("direction", &DirectionalLightSpec::direction),
      field("color", &DirectionalLightSpec::color, Presence::Default, ShortestFloats{}),
      field("intensity", &DirectionalLightSpec::intensity, Presence::Default, ShortestFloats{}));
}
constexpr auto describe(std::type_identity<PointLightSpec>) {
  return record<PointLightSpec>("LightSpec::Point", field("position", &PointLightSpec::position),
                                field("color", &PointLightSpec::color, Presence::Default, ShortestFloats{}),
                                field("intensity", &PointLightSpec::intensity, Presence::Default, ShortestFloats{}));
}
constexpr auto describe(std::type_identity<SpotLightSpec>) {
  return record<SpotLightSpec>("LightSpec::Spot", field("position", &SpotLightSpec::position),
                               field("direction", &SpotLightSpec::direction),
                               field("color", &SpotLightSpec::color, Presence::Default, ShortestFloats{}),
                               field("intensity", &SpotLightSpec::intensity, Presence::Default, ShortestFloats{}),
                               field("angle", &SpotLightSpec::angle, Presence::Default, ShortestFloats{}));
}
constexpr auto describe(std::type_identity<AmbientLightSpec>) {
  // No field is required, so the tag alone describes an ambient light.
  return record<AmbientLightSpec>(
      "LightSpec::Ambient", field("color", &AmbientLightSpec::color, Presence::Default, ShortestFloats{}),
      field("intensity", &AmbientLightSpec::intensity, Presence::Default, ShortestFloats{}));
}

constexpr auto describe(std::type_identity<SetSpeedAction>) {
  // speed is required, so a SetSpeed without it is an error and never falls back to a default
  // speed.
  return record<SetSpeedAction>("CommandAction::SetSpeed", field("speed", &SetSpeedAction::speed));
}

namespace {

// These lists reach the readers and writers next to a variant, with nothing but position to pair a
// name with its alternative. Keep each list in the order of its variant's alternatives.
constexpr std::array<std::string_view, 7> kGeometryNames{"Cube",  "Sphere",    "Capsule", "Cylinder",
                                                         "Plane", "Ellipsoid", "Model"};
constexpr std::array<std::string_view, 3> kMaterialNames{"Flat", "Phong", "Pbr"};
constexpr std::array<std::string_view, 4> kLightNames{"Directional", "Point", "Spot", "Ambient"};
constexpr std::array<std::string_view, 5> kActionNames{"Pause", "Play", "Reset", "Step", "SetSpeed"};
// Used by index in both directions: read_payload compares the tag's index with the alternatives'
// positions, and encode_scene_message looks the name up by payload.index(). Swapping two names
// would make both directions use the wrong label without any error here.
constexpr std::array<std::string_view, 5> kMessageNames{"Setup", "Update", "ObjectAdd", "ObjectRemove", "Command"};

}  // namespace

// The nested tagged records: their tag may also be the case's position.
Result<void> read_json(const Json& value, GeometrySpec& out) {
  // The true argument admits a position as the tag, so 0 means Cube and 6 means Model. Inserting a
  // name before the end of the list would change the meaning of such documents; appending one does
  // not.
  return read_internally_tagged(value, kGeometryNames, "internally tagged enum GeometrySpec", true, out.shape);
}
Result<void> read_json(const Json& value, MaterialSpec& out) {
  return read_internally_tagged(value, kMaterialNames, "internally tagged enum MaterialSpec", true, out.surface);
}
Result<void> read_json(const Json& value, LightSpec& out) {
  return read_internally_tagged(value, kLightNames, "internally tagged enum LightSpec", true, out.light);
}
Result<void> read_json(const Json& value, CommandAction& out) {
  return read_internally_tagged(value, kActionNames, "internally tagged enum CommandAction", true, out.action);
}
Json write_json(const GeometrySpec& value) {
  // The writers share their name lists with the readers, so a renamed case changes both at once,
  // and documents carrying the old name stop matching.
  return morva::base::json::write_alternative("type", kGeometryNames, value.shape);
}
Json write_json(const MaterialSpec& value) {
  return morva::base::json::write_alternative("type", kMaterialNames, value.surface);
}
Json write_json(const LightSpec& value) {
  return morva::base::json::write_alternative("type", kLightNames, value.light);
}
Json write_json(const CommandAction& value) {
  return morva::base::json::write_alternative("type", kActionNames, value.action);
}

constexpr auto describe(std::type_identity<EnvironmentSpec>) {
  // With all its fields optional, an empty object is a complete environment.
  return record<EnvironmentSpec>(
      "EnvironmentSpec",
      field("background_color", &EnvironmentSpec::background_color, Presence::Default, ShortestFloats{}),
      field("skybox_uri", &EnvironmentSpec::skybox_uri, Presence::Default),
      field("ambient_intensity", &EnvironmentSpec::ambient_intensity, Presence::Default, ShortestFloats{}));
}
constexpr auto describe(std::type_identity<SceneObject>) {
  // id and geometry are enough for an object; an array form may end right after them.
  return record<SceneObject>("SceneObject", field("id", &SceneObject::id), field("geometry", &SceneObject::geometry),
                             field("material", &SceneObject::material, Presence::Default),
                             field("transform", &SceneObject::transform, Presence::Default),
                             field("visible", &SceneObject::visible, Presence::Default));
}
constexpr auto describe(std::type_identity<SceneSetup>) {
  // version is merely stored while reading. decode_scene_message compares it after the whole setup
  // has been read.
  return record<SceneSetup>("SceneSetup", field("version", &SceneSetup::version),
                            field("objects", &SceneSetup::objects, Presence::Default),
                            field("lights", &SceneSetup::lights, Presence::Default),
                            field("environment", &SceneSetup::environment, Presence::Default));
}
constexpr auto describe(std::type_identity<TransformUpdate>) {
  // Only id is required, so an entry may carry any subset of position, rotation and scale.
  return record<TransformUpdate>("TransformUpdate", field("id", &TransformUpdate::id),
                                 field("position", &TransformUpdate::position, Presence::Default),
                                 field("rotation", &TransformUpdate::rotation, Presence::Default),
                                 field("scale", &TransformUpdate::scale, Presence::Default));
}
constexpr auto describe(std::type_identity<ColorUpdate>) {
  return record<ColorUpdate>("ColorUpdate", field("id", &ColorUpdate::id),
                             field("color", &ColorUpdate::color, Presence::Required, ShortestFloats{}));
}
constexpr auto describe(std::type_identity<VisibilityUpdate>) {
  return record<VisibilityUpdate>("VisibilityUpdate", field("id", &VisibilityUpdate::id),
                                  field("visible", &VisibilityUpdate::visible));
}
constexpr auto describe(std::type_identity<SceneUpdate>) {
  // seq is read but not compared with that of earlier updates, so spotting a gap or a stale update
  // is left to the caller. An update with seq alone is accepted.
  return record<SceneUpdate>("SceneUpdate", field("seq", &SceneUpdate::seq),
                             field("transforms", &SceneUpdate::transforms, Presence::Default),
                             field("colors", &SceneUpdate::colors, Presence::Default),
                             field("visibility", &SceneUpdate::visibility, Presence::Default));
}
constexpr auto describe(std::type_identity<ObjectAdd>) {
  // The object stays nested under its own name instead of being merged with the message: {"type":
  // "ObjectAdd", "object": {...}}.
  return record<ObjectAdd>("ObjectAdd", field("object", &ObjectAdd::object));
}
constexpr auto describe(std::type_identity<ObjectRemove>) {
  return record<ObjectRemove>("ObjectRemove", field("id", &ObjectRemove::id));
}
constexpr auto describe(std::type_identity<SceneCommand>) {
  // The action is a tagged record of its own, so a command holds two tags: {"type": "Command",
  // "action": {"type": "SetSpeed", "speed": 2}}.
  return record<SceneCommand>("SceneCommand", field("action", &SceneCommand::action));
}

namespace {

// " at line L column C" for the byte at `offset` (1-based line and column).
std::string position_suffix(std::string_view text, std::size_t offset) {
  std::size_t line = 1;
  std::size_t column = 0;
  // An offset beyond the text stops at its end, giving the position just after the last byte.
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 0;
    } else {
      ++column;
    }
  }
  return " at line " + std::to_string(line) + " column " + std::to_string(column + 1);
}

// Where a fault in the value read is noticed: at the value's last character, once the whole value is in hand.
std::size_t end_of_value(std::string_view text) {
  // Strips the four whitespace characters JSON allows after a value. "{}\n" has length 3, end
  // drops to 2 and the result is 1, the closing brace.
  std::size_t end = text.size();
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\n' || text[end - 1] == '\r' || text[end - 1] == '\t')) {
    --end;
  }
  // Empty or all-blank text has no last character; 0 is returned because end - 1 would wrap around
  // in an unsigned type.
  return end == 0 ? 0 : end - 1;
}

// The JSON parser's "parse error at line 1, column 8: syntax error while parsing value - unexpected ...; expected
// end of input" as "trailing characters at line 1 column 8", other faults with their own description.
std::string parse_failure_message(const std::string& message, std::string_view text) {
  static constexpr std::string_view kAt = "at line ";
  // Each search starts where the previous one matched, so a ": " earlier in the message is not
  // mistaken for the one after the column. A failed search yields npos, and searching from npos
  // fails too, so one miss carries through to the check below.
  const auto at = message.find(kAt);
  const auto comma = message.find(", column ", at);
  const auto colon = message.find(": ", comma);
  if (at == std::string::npos || comma == std::string::npos || colon == std::string::npos) {
    // Without a position in the parser's message, the whole message is kept and the end of the
    // value stands in for the place.
    return message + position_suffix(text, end_of_value(text));
  }
  const std::string line = message.substr(at + kAt.size(), comma - at - kAt.size());
  const std::string column = message.substr(comma + 9, colon - comma - 9);
  std::string detail = message.substr(colon + 2);
  // The parser expects the end of input only once a complete value has been read, so the fault is
  // the extra text behind it.
  if (detail.find("expected end of input") != std::string::npos) detail = "trailing characters";
  return detail + " at line " + line + " column " + column;
}

using Payload = decltype(SceneMessage::payload);

// The payload records stand beside the message's tag as plain records ("struct SceneSetup"), not as variants.
template <std::size_t... I>
Result<void> read_payload(std::size_t tag, const Json& rest, SceneMessage& out, std::index_sequence<I...>) {
  // Turns the run-time tag into a compile-time type. The fold below tries the positions in order,
  // and the comma expression yields true after a match, so || skips the rest: tag 2 fails for 0
  // and 1, reads alternative 2 and never tries 3 or 4. The tag must be a valid position, since one
  // that matches nothing leaves this result a success.
  Result<void> result;
  const auto read_one = [&]<class T>(std::type_identity<T>) -> Result<void> {
    T payload{};
    // Reading goes into a local payload, so a failure returns before out.payload is touched.
    MORVA_TRY(morva::base::json::read_record(rest, payload, morva::base::description_of<T>()));
    out.payload = std::move(payload);
    return {};
  };
  (void)((tag == I ? (result = read_one(std::type_identity<std::variant_alternative_t<I, Payload>>{}), true) : false) ||
         ...);
  return result;
}

Result<SceneMessage> read_message(const Json& value) {
  // The false argument, unlike the true of the nested records, means that a message's tag must be
  // its name and not a position.
  MORVA_TRY_ASSIGN(auto tagged, morva::base::json::read_tagged(value, "type", kMessageNames,
                                                               "internally tagged enum SceneMessage", false));
  SceneMessage message;
  MORVA_TRY(read_payload(tagged.tag, tagged.rest, message, std::make_index_sequence<std::variant_size_v<Payload>>{}));
  return message;
}

}  // namespace

std::string SceneProtocolError::text() const {
  // version matters for UnsupportedVersion alone, and message for the other two kinds.
  switch (kind) {
    case Kind::Serialization: return "serialization error: " + message;
    case Kind::Deserialization: return "deserialization error: " + message;
    case Kind::UnsupportedVersion:
      return "unsupported protocol version " + std::to_string(version) + " (expected " +
             std::to_string(SCENE_PROTOCOL_VERSION) + ")";
  }
  // Reached only if kind holds a value outside the enumerators, as each case above returns.
  return message;
}

std::expected<SceneMessage, SceneProtocolError> decode_scene_message(std::string_view text) {
  const auto reading_error = [](std::string message) {
    return std::unexpected(SceneProtocolError{SceneProtocolError::Kind::Deserialization, std::move(message), 0});
  };
  auto value = parse_json_keeping_repeats(text);
  // A parser fault usually carries its own position, which parse_failure_message reformats. Faults
  // found by read_message below have none, so they get the position of the value's last character.
  if (!value) return reading_error(parse_failure_message(value.error().message(), text));
  auto message = read_message(*value);
  if (!message) return reading_error(message.error().message() + position_suffix(text, end_of_value(text)));
  // Just SceneSetup is checked for a version. The check comes after the read, so a setup that is
  // both malformed and of another version is reported as a Deserialization error.
  if (const auto* setup = std::get_if<SceneSetup>(&message->payload);
      setup != nullptr && setup->version != SCENE_PROTOCOL_VERSION) {
    return std::unexpected(SceneProtocolError{SceneProtocolError::Kind::UnsupportedVersion, {}, setup->version});
  }
  return std::move(*message);
}

std::expected<std::string, SceneProtocolError> encode_scene_message(const SceneMessage& message) {
  // The payload's variant position selects the tag, so the tag always agrees with the type visited
  // below. A setup's version is written as it stands; one that differs from SCENE_PROTOCOL_VERSION
  // encodes, but decode_scene_message refuses it.
  Json object = morva::base::json::write_tag("type", kMessageNames[message.payload.index()]);
  std::visit(
      [&]<class T>(const T& payload) {
        // The fields go into the object that already holds the tag, which gives the flat layout
        // that read_message takes apart.
        morva::base::json::append_fields(object, payload, morva::base::description_of<T>());
      },
      message.payload);
  return morva::base::json::to_text(object);
}

}  // namespace engine3d
