// document.getElementById and document.querySelector's one-id case as the engine's own functions:
// `__morva_doc_idQueryNatives(document, element, byId, bySelector)`, called once by the document object, answers
// [getElementById, querySelector] (null on a second call). Pages call these in their hottest loops, and as script
// methods the optimising compile of such a loop took in the whole road of a query, slow paths and all; a native
// call is one call to it.
// - A call whose `this` is the document and whose argument is a string (for querySelector, a selector that is one
//   id alone, which needs no parse) is answered from the document's id index, as __morva_doc_getElementById
//   answers: the first holder in tree order, none for a missing or empty id or one the page's id filter hides.
//   The element object comes from `element` (a node id in, the one object of that node out), so it is the object
//   script sees everywhere else.
// - The answers (the element objects and the nulls) are kept by the text asked while the stamp of the id index
//   and the id filter stays the same; the stamp is asked for only when the process's id generation count has
//   moved. An answer a walk of the tree found (an id with several holders) is not kept: the index does not follow
//   tree order. Each kind keeps at most 4096 answers, and lets them all go to keep one more.
// - Anything else (another `this`, an argument that is not a string, any other selector, a page without a live
//   document) goes to `byId` or `bySelector`, with its `this` and arguments untouched: they convert the argument
//   and ask the natives.
#pragma once

#include "morva-base/error.h"
#include "morva-js/dom_shim/nodes/document_natives.h"

namespace morva::js {

// Registers `__morva_doc_idQueryNatives` over the page's document and page state.
[[nodiscard]] base::Result<void> install_document_id_queries(EngineRealm& realm, const DocumentHandles& handles);

}  // namespace morva::js
