// Which grid a date input's open picker shows: its state keeps it, its popup paint draws it.
#pragma once

#include "morva-web/util/named_enum.h"

namespace morva::web {

#define MORVA_WEB_DATE_TIME_PICKER_MODE(X) X(Days) X(Months) X(Years)
MORVA_WEB_NAMED_ENUM(DateTimePickerMode, MORVA_WEB_DATE_TIME_PICKER_MODE)

}  // namespace morva::web
