// A page for tests of the document commit: built, styled and laid out by the whole-document pipeline at 800 × 600
// with fixed-advance text, with the mutation layer a script runtime writes through.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "morva-web/runtime/commit/document_commit.h"
#include "morva-web/runtime/runtime_mutations.h"
#include "morva-web/testing/fixed_advance_text_measurer.h"

namespace morva::web::testing {

inline constexpr ViewportSize kCommittedPageViewport{800.0f, 600.0f};

struct CommittedPage {
  explicit CommittedPage(std::string_view html)
      : CommittedPage(
            process_top_level_document(html, FetchedTexts{}, kCommittedPageViewport, FixedAdvanceTextMeasurer{})) {}
  explicit CommittedPage(DocumentPipelineOutput built)
      : document(std::move(built.document)),
        paint(std::move(built.paint)),
        controls(FormControlStates{}),
        dirty(DirtySet{}),
        layer(document, controls, paint, dirty, std::make_shared<std::uint64_t>(1)) {}

  [[nodiscard]] NodeId by_id(const std::string& id) const { return document.borrow()->id_index.at(id); }

  // Replaces an element's text as a script's textContent does.
  void set_text(NodeId id, std::string_view text) {
    TextContentWrite write = document.borrow_mut()->set_text_content(id, text);
    layer.record_mutations(std::move(write.records));
  }

  std::optional<CommitOutcome> commit() {
    return document_commit(document, paint, dirty, kCommittedPageViewport, measurer);
  }
  // A commit as the window runner runs it: the dirty set leaves its committing state afterwards.
  std::optional<CommitOutcome> tick() {
    std::optional<CommitOutcome> outcome = commit();
    dirty.borrow_mut()->clear();
    return outcome;
  }

  FixedAdvanceTextMeasurer measurer;
  base::SharedCell<ViewDocument> document;
  base::SharedCell<PaintTable> paint;
  base::SharedCell<FormControlStates> controls;
  base::SharedCell<DirtySet> dirty;
  RuntimeMutationLayer layer;
};

}  // namespace morva::web::testing
