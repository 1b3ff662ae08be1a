#include "morva-css/values/keyword.h"

namespace morva::css {

namespace detail {

void keyword_out_of_range(std::string_view type_name, unsigned value) {
  base::invariant_failed("keyword value " + std::to_string(value) + " is outside " + std::string(type_name));
}

}  // namespace detail

}  // namespace morva::css
