// The parts the two dynamics panes (compressor, limiter) build alike: their
// bound knobs and the titles over their boxes and meters.
#pragma once

#include <wx/string.h>

#include "gum/path.h"

class GumRotary;
class TitleStaticText;
class wxWindow;

// A knob bound to `path`: 250 by 195 pixels, narrowing to 205 by 195 (dial,
// arrows and the widest value still whole) so a page fits a 1024-pixel
// window without scrolling sideways; `law`, the scale table and the rotary
// options as given.
GumRotary* DynamicsKnob(wxWindow* parent, wxWindowID id, const gum::Path& path, const wxString& caption,
                        double min, double mid, double max, int law, int table, int options);

// A title centred over a box, in the text colour.
TitleStaticText* BoxTitle(wxWindow* parent, const wxString& text);
// A title over a meter: as BoxTitle, in theme font 3 at 12 pixels.
TitleStaticText* MeterTitle(wxWindow* parent, const wxString& text);
