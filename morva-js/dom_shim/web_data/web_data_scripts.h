// The web data objects' page-side scripts, compiled into the library from the family folders of dom_shim/.
#pragma once

#include <string_view>

namespace morva::js {

// The extern is what lets these be shared: a const at namespace scope has internal linkage by
// default, so without it each line would be a separate definition private to each including file.
// Each name used needs exactly one definition in the library, and a missing one shows up only at
// link time. A string_view is a pointer and a length, so readers must go by size() and not expect
// a terminating NUL.
extern const std::string_view kDataHelpersScript;
extern const std::string_view kDomMatrixScript;
extern const std::string_view kVisualViewportScript;
extern const std::string_view kConsoleScript;
extern const std::string_view kStreamsScript;
extern const std::string_view kWritableStreamsScript;
extern const std::string_view kFormDataScript;
extern const std::string_view kFetchObjectsScript;
extern const std::string_view kFetchScript;
extern const std::string_view kXmlHttpRequestScript;
extern const std::string_view kUrlSearchParamsScript;
extern const std::string_view kUrlScript;
extern const std::string_view kAbortSignalsScript;
extern const std::string_view kBase64Script;
extern const std::string_view kCryptoScript;
extern const std::string_view kTextCodecsScript;
extern const std::string_view kImageDataScript;
extern const std::string_view kImagesScript;
extern const std::string_view kDragDataScript;
extern const std::string_view kClipboardScript;
extern const std::string_view kBlobScript;
extern const std::string_view kFileReaderScript;
extern const std::string_view kIdleCallbacksScript;
extern const std::string_view kStructuredCloneScript;
extern const std::string_view kDocumentScrollerScript;

}  // namespace morva::js
