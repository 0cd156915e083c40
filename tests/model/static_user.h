// Paths built by another unit's static initialiser from the name and path
// constants, to show that the constants are ready before such code runs.
#pragma once

#include "gum/path.h"

const gum::Path& StaticallyBuiltOnlinePath();
const gum::Path& StaticallyBuiltGainPath();
bool StaticallyComparedMute();

// A copy of the GUI's "Current function" path made by a static initialiser.
const gum::Path& StaticallyCopiedCurrentFunctionPath();
