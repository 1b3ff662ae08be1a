// The real text measurer over the process's system fonts, for the programs that lay pages out without a window.
#pragma once

#include <memory>

#include "morva-base/error.h"
#include "morva-web/layout/text_measurer.h"

// The measurer over the system text provider; fails when the system has no usable font.
[[nodiscard]] morva::base::Result<std::unique_ptr<morva::web::TextMeasurer>> make_text_measurer();
