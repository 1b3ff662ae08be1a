#include "morva-css/shared_style.h"

namespace morva::css {

ComputedStyle& SharedStyle::make_mut() {
  // The process-wide default always counts its own static holder, so it is never written in place.
  if (record_.use_count() > 1) record_ = std::make_shared<ComputedStyle>(*record_);
  // Every record was created non-const (make_shared<ComputedStyle>), so writing through it is sound.
  return const_cast<ComputedStyle&>(*record_);
}

const std::shared_ptr<const ComputedStyle>& SharedStyle::default_record() {
  static const std::shared_ptr<const ComputedStyle> kDefault = std::make_shared<ComputedStyle>();
  return kDefault;
}

}  // namespace morva::css
