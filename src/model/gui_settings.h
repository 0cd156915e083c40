// The /Local/GUI settings: the application mode, the dashboard's current
// function, the expert switch and the options of the Bode plots.
//
// Nothing here is stored between runs: every start builds the settings from
// their defaults. The paths are those of model/gui_paths.h.
#pragma once

#include "gum/path.h"

namespace gum {
class Proxy;
}

namespace model {

// /Local/GUI "Expert": written from the command line's expert switch, read
// by the crossover editor.
const gum::Path& GuiExpertPath();

// Adds the /Local/GUI settings with their defaults through `proxy` at its
// level (the main frame's, 5 "GUI", which may write /Local/GUI). Every item
// is made in turn and a failing step does not stop the next one: an item that
// already exists keeps its definition and gets the default value again.
// Every property made here can be read and written at level 0.
void BuildGuiSettings(gum::Proxy& proxy);

}  // namespace model
