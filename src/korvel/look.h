// What the scene toolkit takes from the program's look: the theme store's
// colours, fonts and pictures, the shared widget painters, value laws and
// scale marks.
#pragma once

#include "widgets/resprov.h"
#include "widgets/drawing.h"
#include "widgets/law.h"
#include "widgets/scale.h"
