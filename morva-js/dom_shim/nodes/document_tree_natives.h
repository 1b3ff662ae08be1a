// The sixteen `__morva_doc_*` natives of the page's document: the title, head, body, documentElement and
// activeElement, node creation, the document-wide queries and the stamp of the id answers. Only the queries throw,
// a "SyntaxError" for a selector that does not parse: without a document they warn and answer null or "", and
// the properties answer from the page's node registry; without a mutation layer the writes warn and change
// nothing.
// - head and body are found children first: a head or body that is a child of the root wins over a deeper one.
//   Without a head, getHead makes one detached head on first use and answers it every time after.
// - setTitle writes the first title element's text, else appends a new title to the first head, else to the
//   root.
// - Creation makes a detached node (an element's tag ASCII-lower-cased) and answers its id.
// - getElementsByClassName answers the elements whose class list holds every name of the text; getElementById and
//   a selector that begins with an id pass the page's id filter (when one is set) on that id alone. An id answer
//   that follows from the id index alone crosses as a number, one a walk of the tree found (several holders) as
//   its decimal text; idLookupStamp changes whenever the id index or the id filter does, and the document's
//   direct id queries (document_id_queries.h) keep their answers while it stays the same.
#pragma once

#include "morva-js/dom_shim/nodes/document_natives.h"

namespace morva::js {

void install_document_tree_bodies(BridgeTable<DocumentHandles>& table);

}  // namespace morva::js
