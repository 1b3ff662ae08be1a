// The DOM shim's page-side scripts, compiled into the library from the family folders of dom_shim/.
#pragma once

#include <string_view>

namespace morva::js {

// Makes the source text of the shim scripts available as string views, which the installer refers
// to by address and reads when it evaluates them. The extern matters: a const at namespace scope
// otherwise has internal linkage, and each including source would need a definition of its own.
// The values are not usable in constant expressions through these declarations, only the addresses
// are.
extern const std::string_view kDomPreludeScript;
extern const std::string_view kElementStyleScript;
extern const std::string_view kElementListenersScript;
extern const std::string_view kElementObjectsScript;
extern const std::string_view kOptionLabelsScript;
extern const std::string_view kSelectionScript;
extern const std::string_view kWindowListenersScript;
extern const std::string_view kEventClassesScript;
extern const std::string_view kErrorEventsScript;
extern const std::string_view kDomInterfacesScript;
extern const std::string_view kDocumentMembersScript;
extern const std::string_view kStorageInterfaceScript;
extern const std::string_view kRangeTraversalScript;
extern const std::string_view kNodeMutationsScript;
extern const std::string_view kDomMembersScript;
extern const std::string_view kNodeMembersScript;
extern const std::string_view kFormsScript;
extern const std::string_view kFormValidationScript;
extern const std::string_view kInputValuesScript;
extern const std::string_view kDynamicScriptsScript;
extern const std::string_view kLinkSheetsScript;
extern const std::string_view kMediaScript;
// Declaration order carries no meaning for any script; the sequence of evaluation is set by the
// installer's steps.
extern const std::string_view kCanvasContextScript;
extern const std::string_view kCanvasTextImagesScript;
extern const std::string_view kCanvasElementScript;
extern const std::string_view kCanvasFontsScript;
extern const std::string_view kUnavailableElementsScript;
extern const std::string_view kDocumentNodeScript;
extern const std::string_view kWindowNamedPropertiesScript;
extern const std::string_view kElementReflectionScript;

}  // namespace morva::js
