#include "morva-web/runtime/runtime_mutations.h"

namespace morva::web {

RuntimeMutationLayer::RuntimeMutationLayer(base::SharedCell<ViewDocument> document,
                                           base::SharedCell<FormControlStates> form_controls,
                                           base::SharedCell<DirtySet> dirty,
                                           std::shared_ptr<std::uint64_t> stamp_source)
    : document(std::move(document)),
      form_controls(std::move(form_controls)),
      dirty(std::move(dirty)),
      stamp_source(std::move(stamp_source)),
      canvas_backings(std::unordered_map<NodeId, std::uint64_t>{}) {}

void RuntimeMutationLayer::record_mutations(std::vector<MutationRecord> records) {
  const std::uint64_t stamp = *stamp_source;
  auto set = dirty.borrow_mut();
  for (MutationRecord& record : records) {
    set->note_mutation(MutationNote{
        .kind = std::move(record.kind), .stamp = stamp, .node = record.target, .flags = record.flags});
  }
}

}  // namespace morva::web
