// A geometric check of a laid-out window tree, as a user would look at it:
// every shown child lies inside the area its parent shows (the whole
// scrollable area of a scrolled window; a window named "viewport" that
// scrolls by moving its children shows them as far down as they reach, but
// no wider than itself), no two shown siblings overlap, no
// shown control is squeezed to nothing (a one-pixel rule given the size it
// asks for is not), none that a sizer places is given
// less than half the least size it asks for (knobs and buttons draw
// themselves smaller, but not that much: its layout did not get the room it
// needs), and texts fit the controls that show them: static texts (an
// ellipsized text is a cut one), the program's buttons (a shorter
// alternative label shown is a cut one too), check boxes, single-line text
// fields and read-outs (value boxes of faders and knobs, number fields),
// across and in height; and the texts controls show in boxes of their own
// (ShowsTexts: captions and labels they draw, and the values of both ends
// of a value box's range, so a box that fits the value shown now but not
// "-17.5" is found). Texts are measured in each control's own font, so
// no width is assumed.
#pragma once

#include <string>
#include <vector>

class wxWindow;

namespace layoutcheck {

// One line per fault, naming the windows and their rectangles; empty when
// the tree below `root` lays out cleanly. Hidden windows and everything
// below them are skipped.
std::vector<std::string> Faults(wxWindow* root);

// The text a control shows that does not fit it, or empty: the same text
// rule Faults applies to each control.
std::string TextFault(wxWindow* control);

}  // namespace layoutcheck
