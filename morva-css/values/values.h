// Every style value type, for code that uses many of them (the computed-style record).
#pragma once

#include "morva-css/values/animation.h"
#include "morva-css/values/background.h"
#include "morva-css/values/border.h"
#include "morva-css/values/box.h"
#include "morva-css/values/color.h"
#include "morva-css/values/font.h"
#include "morva-css/values/grid.h"
#include "morva-css/values/interaction.h"
#include "morva-css/values/keywords.h"
#include "morva-css/values/length.h"
#include "morva-css/values/sides.h"
#include "morva-css/values/text.h"
#include "morva-css/values/transform.h"
